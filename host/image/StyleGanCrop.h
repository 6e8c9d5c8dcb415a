// The aligned crop of a video frame, which is cut anew whenever the frame is shown.
#pragma once

#include "core/image/Vec2.h"
#include "platform/image/Texture.h"

#include <span>
#include <vector>

/// `rawLandmarks` are the 98 landmarks in top-left pixels of the frame; `yaw` is in degrees.
namespace quorvane::StyleGanCrop {

/// The 1024 x 1024 crop, never levelled. Throws CropError when the face cannot be aligned.
[[nodiscard]] platform::Texture AlignedCrop(const platform::Texture& frame, std::span<const Vec2> rawLandmarks,
                                            float yaw);

/// How landmarks land in the crop: as the cropper places them now, or on whole pixels, as for frames analysed before.
enum class CropPoints { KeepFractions, WholePixels };

/// The landmarks where AlignedCrop puts them for a frame of this width; unchanged where it would throw.
[[nodiscard]] std::vector<Vec2> TransformPoints(std::span<const Vec2> rawLandmarks, float yaw, int width,
                                                CropPoints points = CropPoints::KeepFractions);

} // namespace quorvane::StyleGanCrop
