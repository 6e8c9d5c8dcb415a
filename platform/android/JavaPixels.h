// Pictures as Java passes them: one int a pixel, 0xAARRGGBB, top row first.
#pragma once

#include "platform/android/JavaObject.h"
#include "platform/image/Texture.h"

namespace quorvane::platform::JavaPixels {

/// No texture gives the null array.
[[nodiscard]] JavaIntArray FromTexture(const Texture& texture);

/// The texture takes over the array's memory. None unless there are exactly width x height pixels.
[[nodiscard]] Texture ToTexture(JavaIntArray argbTopDown, int width, int height);

} // namespace quorvane::platform::JavaPixels
