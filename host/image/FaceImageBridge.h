// Between the platform's textures and the core's images. Both keep their rows bottom-up; every result has new pixels.
#pragma once

#include "core/image/FaceImage.h"
#include "platform/image/Texture.h"

#include <span>

namespace quorvane::FaceImageBridge {

platform::Texture ToTexture(const FaceImage& img);
FaceImage FromTexture(const platform::Texture& tex);
FaceImage FromPixels32(std::span<const platform::Pixel> pixels, int width, int height);

/// A camera frame turned upright by its angle, which is snapped to a quarter turn with halves to even. At 90 and 270
/// degrees the turn itself mirrors the picture, and `flipHorizontal` undoes that.
FaceImage FromCameraPixels(std::span<const platform::Pixel> pixels, int width, int height, int videoRotationAngle,
                           bool flipHorizontal);

platform::Texture RotateCw90(const platform::Texture& tex);

} // namespace quorvane::FaceImageBridge
