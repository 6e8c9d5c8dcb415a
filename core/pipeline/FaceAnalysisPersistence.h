// Keeps a frontal analysis so that it can be measured later without running the networks again.
#pragma once

#include "core/measures/FaceMeasureContext.h"
#include "core/pipeline/FacePipelineResult.h"

#include <optional>
#include <vector>

namespace quorvane {

/// The fields mean what those of FacePipelineResult do.
struct FaceAnalysisState {
    FaceImage PostCropImage;
    std::vector<float> HeadPose;
    std::vector<Vec2> Landmarks;
    float PupillaryDistance = 0;
    float Pix2mm = 0;
    std::optional<float> FaceRotationRad;
};

namespace FaceAnalysisPersistence {

/// The state shares no pixels with the result.
inline FaceAnalysisState Capture(const FacePipelineResult& result) {
    return {result.AlignedCrop.Clone(), result.HeadPose, result.Wflw98,
            result.PupillaryDistance,   result.Pix2mm,   result.FaceRotationRad};
}

/// A frontal context that draws into the state's own pixels.
inline FaceMeasureContext Restore(const FaceAnalysisState& state) {
    return {state.PostCropImage, state.Landmarks, state.Pix2mm, false, {}, state.HeadPose, FacePose::Frontal, false};
}

} // namespace FaceAnalysisPersistence

} // namespace quorvane
