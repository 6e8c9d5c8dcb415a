// Between the platform's textures and the core's images. Both keep their rows bottom-up.
#pragma once

#include "core/image/FaceImage.h"
#include "platform/image/Texture.h"

#include <span>

namespace quorvane::FaceImageBridge {

/// The texture's own pixels as an image, for reading only.
FaceImage ViewOf(const platform::Texture& tex);
/// The image's own pixels as a texture; no copy of the image may change them afterwards.
platform::Texture IntoTexture(FaceImage img);

// The results below have new pixels.

platform::Texture ToTexture(const FaceImage& img);
FaceImage FromTexture(const platform::Texture& tex);
FaceImage FromPixels32(std::span<const platform::Pixel> pixels, int width, int height);

/// A camera frame turned upright by its angle, which is snapped to a quarter turn with halves to even. At 90 and 270
/// degrees the turn itself mirrors the picture, and `flipHorizontal` undoes that.
FaceImage FromCameraPixels(std::span<const platform::Pixel> pixels, int width, int height, int videoRotationAngle,
                           bool flipHorizontal);

platform::Texture RotateCw90(const platform::Texture& tex);

} // namespace quorvane::FaceImageBridge
