// What is kept of an analysis besides its crop and its 98 landmarks.
#pragma once

#include "core/image/Vec2.h"

#include <vector>

namespace quorvane {

struct FacePipelineResult;

/// Positions are top-left pixels of the aligned crop. An array that the analysis did not yield is empty.
struct FaceAnalysisMeta {
    /// Millimetres per aligned-crop pixel.
    float Pix2mm = 0;
    /// Yaw, pitch and roll in degrees.
    std::vector<float> HeadPose;
    bool IsLateral = false;
    std::vector<Vec2> LateralLandmarks;
    std::vector<float> SagittalX;
    std::vector<float> SagittalY;

    static FaceAnalysisMeta From(const FacePipelineResult& result);

    friend bool operator==(const FaceAnalysisMeta&, const FaceAnalysisMeta&) = default;
};

} // namespace quorvane
