#include "platform/video/Primaries.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane::platform::Primaries {

namespace {

constexpr double DisplayGamma = 2.4;
/// Steps of the tables that encode light again, or that take a power of it, on the scale of its square root: fine
/// enough near black, where the curves are steep, to round each level as the curve itself would.
constexpr int RootSteps = 4095;

/// The light of high dynamic range's reference white, which stands for standard range's white.
constexpr double ReferenceWhite = 203;
/// HLG's light is that of a display of this peak, whose light rises with the scene's by this power.
constexpr double HlgPeak = 1000;
constexpr double HlgSystemGamma = 1.2;
/// Light up to this share of white is kept as it is, which holds a face's tones; above it, it is rolled off.
constexpr float Knee = 0.8f;

/// Linear BT.2020 RGB to linear BT.709 RGB, by rows.
constexpr float ToBt709Light[3][3] = {
    {1.6605f, -0.5876f, -0.0728f}, {-0.1246f, 1.1329f, -0.0083f}, {-0.0182f, -0.1006f, 1.1187f}};

/// The shares of red, green and blue in the luminance of each set of primaries.
constexpr std::array<float, 3> Bt2020Luminance{0.2627f, 0.6780f, 0.0593f};
constexpr std::array<float, 3> Bt709Luminance{0.2126f, 0.7152f, 0.0722f};

/// BT.2100's inverse of HLG's curve: a value to the scene's light, from 0 to 1.
double HlgSceneLight(double value) {
    constexpr double A = 0.17883277, B = 0.28466892, C = 0.55991073;
    return value <= 0.5 ? value * value / 3 : (std::exp((value - C) / A) + B) / 12;
}

/// SMPTE ST 2084's curve: a value to a display's light in cd/m².
double PqLight(double value) {
    constexpr double M1 = 2610.0 / 16384, M2 = 2523.0 / 4096 * 128;
    constexpr double C1 = 3424.0 / 4096, C2 = 2413.0 / 4096 * 32, C3 = 2392.0 / 4096 * 32;
    const double root = std::pow(value, 1 / M2);
    return 10000 * std::pow(std::max(root - C1, 0.0) / (C2 - C3 * root), 1 / M1);
}

/// A 16-bit value's light as a share of white: the display's for standard range and PQ, the scene's for HLG.
double LightOf(Transfer transfer, double value) {
    switch (transfer) {
    case Transfer::Hlg:
        return HlgSceneLight(value);
    case Transfer::Pq:
        return PqLight(value) / ReferenceWhite;
    case Transfer::Standard:
        break;
    }
    return std::pow(value, DisplayGamma);
}

struct Tables {
    std::array<float, 65536> Light{};
    /// The display's light over the scene's for HLG, by the square root of the scene's luminance.
    std::array<float, RootSteps + 1> HlgGain{};
    std::array<std::uint8_t, RootSteps + 1> Level{};

    explicit Tables(Transfer transfer) {
        for (std::size_t level = 0; level < Light.size(); ++level)
            Light[level] = static_cast<float>(LightOf(transfer, static_cast<double>(level) / 65535));
        // A step stands for the roots from its start to the next one's, and is taken at their middle.
        for (int step = 0; step <= RootSteps; ++step) {
            const double root = std::min((step + 0.5) / RootSteps, 1.0);
            Level[step] = static_cast<std::uint8_t>(std::lround(255 * std::pow(root * root, 1 / DisplayGamma)));
            HlgGain[step] = static_cast<float>(HlgPeak / ReferenceWhite * std::pow(root * root, HlgSystemGamma - 1));
        }
    }
};

/// Each made when a picture first needs it: a video of one kind does not wait for the tables of the others.
const Tables& TablesOf(Transfer transfer) {
    switch (transfer) {
    case Transfer::Hlg: {
        static const Tables hlg(Transfer::Hlg);
        return hlg;
    }
    case Transfer::Pq: {
        static const Tables pq(Transfer::Pq);
        return pq;
    }
    case Transfer::Standard:
        break;
    }
    static const Tables standard(Transfer::Standard);
    return standard;
}

std::size_t RootStep(float share) {
    return static_cast<std::size_t>(std::sqrt(std::clamp(share, 0.f, 1.f)) * RootSteps);
}

float Luminance(const std::array<float, 3>& light, const std::array<float, 3>& shares) {
    return shares[0] * light[0] + shares[1] * light[1] + shares[2] * light[2];
}

/// Light above the knee rolled off towards white, with the same slope at the knee, and slowly enough that a
/// highlight of many times white keeps some shading: the curve's value over its argument.
float RolledOff(float luminance) {
    if (luminance <= Knee)
        return 1;
    constexpr float Room = 1 - Knee;
    const float over = luminance - Knee;
    return (Knee + Room * over / (over + Room)) / luminance;
}

} // namespace

Colours ColoursOf(const AVFrame& picture) {
    const bool bt2020 = picture.color_primaries == AVCOL_PRI_BT2020;
    switch (picture.color_trc) {
    case AVCOL_TRC_ARIB_STD_B67:
        return {picture.color_primaries != AVCOL_PRI_BT709, Transfer::Hlg};
    case AVCOL_TRC_SMPTE2084:
        return {picture.color_primaries != AVCOL_PRI_BT709, Transfer::Pq};
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_SMPTE170M:
    case AVCOL_TRC_BT2020_10:
    case AVCOL_TRC_BT2020_12:
    case AVCOL_TRC_UNSPECIFIED:
        return {bt2020, Transfer::Standard};
    default:
        return {};
    }
}

void ToBt709(Colours colours, const WideRow& row, std::span<Pixel> pixels) {
    const Tables& tables = TablesOf(colours.Light);
    const auto& luminance = colours.Bt2020 ? Bt2020Luminance : Bt709Luminance;
    const auto encode = [&](float light) { return tables.Level[RootStep(light)]; };
    for (std::size_t at = 0; at < pixels.size(); ++at) {
        std::array<float, 3> light{tables.Light[row.Red[at]], tables.Light[row.Green[at]], tables.Light[row.Blue[at]]};
        if (colours.Light != Transfer::Standard) {
            const float brightness = Luminance(light, luminance);
            const float gain = colours.Light == Transfer::Hlg ? tables.HlgGain[RootStep(brightness)] : 1;
            const float scale = gain * RolledOff(gain * brightness);
            for (float& channel : light)
                channel *= scale;
        }
        std::array<std::uint8_t, 3> mapped{};
        for (int out = 0; out < 3; ++out)
            mapped[out] = encode(colours.Bt2020 ? ToBt709Light[out][0] * light[0] + ToBt709Light[out][1] * light[1] +
                                                      ToBt709Light[out][2] * light[2]
                                                : light[out]);
        constexpr int Opaque = 255;
        // To the nearest of 8 bits, which gives an alpha widened from 8 bits back as it was.
        const auto cover =
            static_cast<std::uint8_t>(row.Alpha.empty() ? Opaque : (row.Alpha[at] * Opaque + 32767) / 65535);
        pixels[at] = {mapped[0], mapped[1], mapped[2], cover};
    }
}

} // namespace quorvane::platform::Primaries
