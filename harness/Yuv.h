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

/// Red, green and blue on the scale of eight bits, not rounded.
using Rgb = std::array<float, 3>;

inline Yuv ToYuv(Rgb rgb, LumaMatrix matrix, bool fullRange) {
    const float redShare = matrix == LumaMatrix::Bt601 ? 0.299f : matrix == LumaMatrix::Bt709 ? 0.2126f : 0.2627f;
    const float blueShare = matrix == LumaMatrix::Bt601 ? 0.114f : matrix == LumaMatrix::Bt709 ? 0.0722f : 0.0593f;
    const auto [red, green, blue] = rgb;
    const float luma = redShare * red + (1 - redShare - blueShare) * green + blueShare * blue;
    const float chromaScale = (fullRange ? 254.f : 224.f) / 255 / 2;
    return {fullRange ? luma : 16 + luma * 219 / 255, 128 + (blue - luma) / (1 - blueShare) * chromaScale,
            128 + (red - luma) / (1 - redShare) * chromaScale};
}

/// ToYuv's inverse, not clamped: what samples beyond white or black, or chroma stronger than any colour's, stand for.
inline Rgb FromYuv(Yuv yuv, LumaMatrix matrix, bool fullRange) {
    const float redShare = matrix == LumaMatrix::Bt601 ? 0.299f : matrix == LumaMatrix::Bt709 ? 0.2126f : 0.2627f;
    const float blueShare = matrix == LumaMatrix::Bt601 ? 0.114f : matrix == LumaMatrix::Bt709 ? 0.0722f : 0.0593f;
    const float chromaScale = (fullRange ? 254.f : 224.f) / 255 / 2;
    const float luma = fullRange ? yuv.Y : (yuv.Y - 16) * 255 / 219;
    const float red = luma + (yuv.V - 128) * (1 - redShare) / chromaScale;
    const float blue = luma + (yuv.U - 128) * (1 - blueShare) / chromaScale;
    return {red, (luma - redShare * red - blueShare * blue) / (1 - redShare - blueShare), blue};
}

inline Yuv ToYuv(platform::Pixel pixel, LumaMatrix matrix, bool fullRange) {
    return ToYuv(Rgb{static_cast<float>(pixel.R), static_cast<float>(pixel.G), static_cast<float>(pixel.B)}, matrix,
                 fullRange);
}

/// The values that show a BT.709 colour with BT.2020's primaries: through the light of a display of gamma 2.4, by
/// BT.2087's matrix from linear BT.709 to linear BT.2020.
inline std::array<double, 3> Bt2020Light(platform::Pixel pixel) {
    constexpr double Gamma = 2.4;
    constexpr double ToBt2020[3][3] = {{0.6274, 0.3293, 0.0433}, {0.0691, 0.9195, 0.0114}, {0.0164, 0.0880, 0.8956}};
    const std::array<double, 3> light{std::pow(pixel.R / 255.0, Gamma), std::pow(pixel.G / 255.0, Gamma),
                                      std::pow(pixel.B / 255.0, Gamma)};
    std::array<double, 3> wide{};
    for (int row = 0; row < 3; ++row)
        wide[row] = std::clamp(ToBt2020[row][0] * light[0] + ToBt2020[row][1] * light[1] + ToBt2020[row][2] * light[2],
                               0.0, 1.0);
    return wide;
}

inline platform::Pixel InBt2020(platform::Pixel pixel) {
    constexpr double Gamma = 2.4;
    const std::array<double, 3> light = Bt2020Light(pixel);
    std::array<std::uint8_t, 3> wide{};
    for (int row = 0; row < 3; ++row)
        wide[row] = static_cast<std::uint8_t>(std::lround(255 * std::pow(light[row], 1 / Gamma)));
    return {wide[0], wide[1], wide[2], pixel.A};
}

/// The curves of high dynamic range that a phone may record with.
enum class HighRange { Hlg, Pq };

/// The values that show a BT.709 colour of standard range with BT.2020's primaries in high dynamic range, with
/// standard range's white at the reference white of 203 cd/m² (BT.2408), HLG's as a display of 1,000 cd/m² shows it:
/// BT.2100's inverse curves, not rounded.
inline Rgb InHighRange(platform::Pixel pixel, HighRange curve) {
    const std::array<double, 3> light = Bt2020Light(pixel);
    constexpr double ReferenceWhite = 203;
    Rgb values{};
    if (curve == HighRange::Pq) {
        constexpr double M1 = 2610.0 / 16384, M2 = 2523.0 / 4096 * 128;
        constexpr double C1 = 3424.0 / 4096, C2 = 2413.0 / 4096 * 32, C3 = 2392.0 / 4096 * 32;
        for (int channel = 0; channel < 3; ++channel) {
            const double power = std::pow(light[channel] * ReferenceWhite / 10000, M1);
            values[channel] = static_cast<float>(255 * std::pow((C1 + C2 * power) / (1 + C3 * power), M2));
        }
        return values;
    }
    constexpr double Peak = 1000, SystemGamma = 1.2;
    constexpr double A = 0.17883277, B = 0.28466892, C = 0.55991073;
    const double displayed = (0.2627 * light[0] + 0.6780 * light[1] + 0.0593 * light[2]) * ReferenceWhite / Peak;
    // The display's light is the scene's times the scene's luminance to the power of the system gamma less one.
    const double gain = displayed > 0 ? std::pow(displayed, (SystemGamma - 1) / SystemGamma) : 1;
    for (int channel = 0; channel < 3; ++channel) {
        const double scene = light[channel] * ReferenceWhite / Peak / gain;
        values[channel] =
            static_cast<float>(255 * (scene <= 1.0 / 12 ? std::sqrt(3 * scene) : A * std::log(12 * scene - B) + C));
    }
    return values;
}

} // namespace quorvane::test
