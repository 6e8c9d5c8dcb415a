/*
 * Copies the values worth storing out of a pipeline result, which stays unchanged.
 */
#include "host/catalog/FaceAnalysisMeta.h"

#include "core/pipeline/FacePipelineResult.h"

namespace quorvane {

FaceAnalysisMeta FaceAnalysisMeta::From(const FacePipelineResult& result) {
    FaceAnalysisMeta meta{.Pix2mm = result.Pix2mm, .HeadPose = result.HeadPose, .IsLateral = result.IsLateral};
    // Without a lateral analysis the three arrays stay empty; IsLateral is copied separately
    // above, so neither is derived from the other.
    if (const auto& lateral = result.LateralAnalysis) {
        meta.LateralLandmarks = lateral->LateralLandmarks;
        meta.SagittalX = lateral->SagittalX;
        meta.SagittalY = lateral->SagittalY;
    }
    return meta;
}

} // namespace quorvane
