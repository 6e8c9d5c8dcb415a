// From a profile crop to its sagittal profile line and six soft-tissue landmarks.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"

#include <optional>
#include <span>
#include <vector>

namespace quorvane::LateralAnalyzer {

/// Everything is in top-left pixels of the profile crop.
struct Result {
    /// Six points, indexed by the constants of LateralLandmarkFinder; (-1, -1) where one could not be placed.
    std::vector<Vec2> LateralLandmarks;
    /// The profile line: one point for each row that holds face pixels, top row first.
    std::vector<float> SagittalX;
    std::vector<float> SagittalY;
};

/// The face must look left. Answers nothing without a segmentation mask, or when the mask holds no face.
[[nodiscard]] std::optional<Result> Analyze(IQuorvaneInference& inference, const FaceImage& croppedLateralImage,
                                            std::span<const Vec2> frontalLandmarksInCropSpace);

} // namespace quorvane::LateralAnalyzer
