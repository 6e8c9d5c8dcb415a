/*
 * Joins the core's cropper to platform textures. AlignedCrop cuts the picture, and TransformPoints
 * maps the landmarks into the same crop without needing any pixels, from the landmarks, the yaw
 * and the frame's width alone.
 */
#include "host/image/StyleGanCrop.h"

#include "core/face/QuorvaneConstants.h"
#include "core/pipeline/StyleGanCropper.h"
#include "host/image/FaceImageBridge.h"

namespace quorvane::StyleGanCrop {

platform::Texture AlignedCrop(const platform::Texture& frame, std::span<const Vec2> rawLandmarks, float yaw) {
    // No pixels are copied on the way in or out: the cropper reads the frame through a view, and
    // the texture takes over the image it returns.
    return FaceImageBridge::IntoTexture(StyleGanCropper::Crop(FaceImageBridge::ViewOf(frame), rawLandmarks, yaw,
                                                              QuorvaneConstants::DefaultTiltThreshold)
                                            .Image);
}

std::vector<Vec2> TransformPoints(std::span<const Vec2> rawLandmarks, float yaw, int width, CropPoints points) {
    // `width` must be that of the frame the landmarks were measured in, or the points will not
    // match the picture.
    if (const auto placement = StyleGanCropper::TryPlace(rawLandmarks, yaw, width))
        return points == CropPoints::KeepFractions ? placement->CropFromPhoto(rawLandmarks)
                                                   : placement->WholeCropFromPhoto(rawLandmarks);
    return {rawLandmarks.begin(), rawLandmarks.end()};
}

} // namespace quorvane::StyleGanCrop
