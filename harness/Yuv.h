// Colours as videos and cameras store them, worked out from the standards' formulas and not by the library under test.
#pragma once

#include "platform/image/Texture.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane::test {

/// On the scale of eight bits.
struct Yuv {
    float Y = 0;
    float U = 0;
    float V = 0;
};

/// Whose shares of red and blue make the luma.
enum class LumaMatrix { Bt601, Bt709, Bt2020 };

inline Yuv ToYuv(platform::Pixel pixel, LumaMatrix matrix, bool fullRange) {
    const float redShare = matrix == LumaMatrix::Bt601 ? 0.299f : matrix == LumaMatrix::Bt709 ? 0.2126f : 0.2627f;
    const float blueShare = matrix == LumaMatrix::Bt601 ? 0.114f : matrix == LumaMatrix::Bt709 ? 0.0722f : 0.0593f;
    const float luma = redShare * pixel.R + (1 - redShare - blueShare) * pixel.G + blueShare * pixel.B;
    const float chromaScale = (fullRange ? 254.f : 224.f) / 255 / 2;
    return {fullRange ? luma : 16 + luma * 219 / 255, 128 + (pixel.B - luma) / (1 - blueShare) * chromaScale,
            128 + (pixel.R - luma) / (1 - redShare) * chromaScale};
}

/// The values that show a BT.709 colour with BT.2020's primaries: through the light of a display of gamma 2.4, by
/// BT.2087's matrix from linear BT.709 to linear BT.2020.
inline platform::Pixel InBt2020(platform::Pixel pixel) {
    constexpr double Gamma = 2.4;
    constexpr double ToBt2020[3][3] = {{0.6274, 0.3293, 0.0433}, {0.0691, 0.9195, 0.0114}, {0.0164, 0.0880, 0.8956}};
    const std::array<double, 3> light{std::pow(pixel.R / 255.0, Gamma), std::pow(pixel.G / 255.0, Gamma),
                                      std::pow(pixel.B / 255.0, Gamma)};
    std::array<std::uint8_t, 3> wide{};
    for (int row = 0; row < 3; ++row) {
        const double mixed = ToBt2020[row][0] * light[0] + ToBt2020[row][1] * light[1] + ToBt2020[row][2] * light[2];
        wide[row] = static_cast<std::uint8_t>(std::lround(255 * std::pow(std::clamp(mixed, 0.0, 1.0), 1 / Gamma)));
    }
    return {wide[0], wide[1], wide[2], pixel.A};
}

} // namespace quorvane::test
