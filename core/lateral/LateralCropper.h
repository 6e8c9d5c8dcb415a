// The crop of a side profile, with fixed margins around the face.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/ImageUtils.h"
#include "core/image/Vec2.h"

#include <span>
#include <vector>

namespace quorvane::LateralCropper {

struct Result {
    /// 1024 x 1024, white where the photo does not reach.
    FaceImage Image;
    /// In whole top-left pixels of Image.
    std::vector<Vec2> Landmarks;
};

/// Scales the photo to cover the crop, or less where the face would not fit between the margins. The face must look
/// left. Without landmarks the whole height counts as the face and the crop is centred.
[[nodiscard]] Result Crop(const ImageUtils::PaddedImage& photo, std::span<const Vec2> landmarks);

} // namespace quorvane::LateralCropper
