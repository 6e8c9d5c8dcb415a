// Colours as videos and cameras store them, worked out from the standards' formulas and not by the library under test.
#pragma once

#include "platform/image/Texture.h"

namespace quorvane::test {

/// On the scale of eight bits.
struct Yuv {
    float Y = 0;
    float U = 0;
    float V = 0;
};

inline Yuv ToYuv(platform::Pixel pixel, bool bt601, bool fullRange) {
    const float redShare = bt601 ? 0.299f : 0.2126f;
    const float blueShare = bt601 ? 0.114f : 0.0722f;
    const float luma = redShare * pixel.R + (1 - redShare - blueShare) * pixel.G + blueShare * pixel.B;
    const float chromaScale = (fullRange ? 254.f : 224.f) / 255 / 2;
    return {fullRange ? luma : 16 + luma * 219 / 255, 128 + (pixel.B - luma) / (1 - blueShare) * chromaScale,
            128 + (pixel.R - luma) / (1 - redShare) * chromaScale};
}

} // namespace quorvane::test
