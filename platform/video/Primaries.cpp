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

/// How the linear RGB of wider primaries becomes BT.709's.
struct WideGamut {
    /// To linear BT.709 RGB, by rows.
    float ToBt709Light[3][3];
    /// The shares of red, green and blue in the luminance.
    std::array<float, 3> Luminance;
};

constexpr WideGamut Bt2020{
    {{1.6605f, -0.5876f, -0.0728f}, {-0.1246f, 1.1329f, -0.0083f}, {-0.0182f, -0.1006f, 1.1187f}},
    {0.2627f, 0.6780f, 0.0593f}};
/// From the primaries of SMPTE EG 432-1, which share BT.709's white.
constexpr WideGamut P3{{{1.2249f, -0.2249f, 0}, {-0.0421f, 1.0421f, 0}, {-0.0196f, -0.0786f, 1.0982f}},
                       {0.2290f, 0.6917f, 0.0793f}};
/// From those of SMPTE RP 431-2, whose white (0.314, 0.351) is brought to BT.709's by the Bradford transform.
constexpr WideGamut CinemaP3{
    {{1.1575f, -0.1550f, -0.0025f}, {-0.0415f, 1.0456f, -0.0041f}, {-0.0180f, -0.0786f, 1.0966f}},
    {0.2152f, 0.7091f, 0.0757f}};
constexpr std::array<float, 3> Bt709Luminance{0.2126f, 0.7152f, 0.0722f};

/// None for BT.709's own.
const WideGamut* WideGamutOf(Gamut gamut) {
    switch (gamut) {
    case Gamut::Bt2020:
        return &Bt2020;
    case Gamut::P3:
        return &P3;
    case Gamut::CinemaP3:
        return &CinemaP3;
    case Gamut::Bt709:
        break;
    }
    return nullptr;
}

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

/// IEC 61966-2-1's curve, straight near black: a value to a display's light, from 0 to 1.
double SrgbLight(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

/// A 16-bit value's light as a share of white: the display's for standard range, sRGB and PQ, the scene's for HLG.
double LightOf(Transfer transfer, double value) {
    switch (transfer) {
    case Transfer::Srgb:
        return SrgbLight(value);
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
    case Transfer::Srgb: {
        static const Tables srgb(Transfer::Srgb);
        return srgb;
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
    Gamut named = Gamut::Bt709;
    if (picture.color_primaries == AVCOL_PRI_BT2020)
        named = Gamut::Bt2020;
    else if (picture.color_primaries == AVCOL_PRI_SMPTE432)
        named = Gamut::P3;
    else if (picture.color_primaries == AVCOL_PRI_SMPTE431)
        named = Gamut::CinemaP3;
    // High dynamic range is made for BT.2020's primaries unless it says otherwise.
    const Gamut highRange = named == Gamut::Bt709 && picture.color_primaries != AVCOL_PRI_BT709 ? Gamut::Bt2020 : named;
    switch (picture.color_trc) {
    case AVCOL_TRC_ARIB_STD_B67:
        return {highRange, Transfer::Hlg};
    case AVCOL_TRC_SMPTE2084:
        return {highRange, Transfer::Pq};
    case AVCOL_TRC_IEC61966_2_1:
        return {named, Transfer::Srgb};
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_SMPTE170M:
    case AVCOL_TRC_BT2020_10:
    case AVCOL_TRC_BT2020_12:
    case AVCOL_TRC_UNSPECIFIED:
        return {named, Transfer::Standard};
    default:
        return {};
    }
}

void ToBt709(Colours colours, const WideRow& row, std::span<Pixel> pixels) {
    const Tables& tables = TablesOf(colours.Light);
    const WideGamut* const wide = WideGamutOf(colours.Primaries);
    const auto& luminance = wide ? wide->Luminance : Bt709Luminance;
    const bool highRange = colours.Light == Transfer::Hlg || colours.Light == Transfer::Pq;
    const auto encode = [&](float light) { return tables.Level[RootStep(light)]; };
    for (std::size_t at = 0; at < pixels.size(); ++at) {
        std::array<float, 3> light{tables.Light[row.Red[at]], tables.Light[row.Green[at]], tables.Light[row.Blue[at]]};
        if (highRange) {
            const float brightness = Luminance(light, luminance);
            const float gain = colours.Light == Transfer::Hlg ? tables.HlgGain[RootStep(brightness)] : 1;
            const float scale = gain * RolledOff(gain * brightness);
            for (float& channel : light)
                channel *= scale;
        }
        std::array<std::uint8_t, 3> mapped{};
        for (int out = 0; out < 3; ++out)
            mapped[out] = encode(wide ? wide->ToBt709Light[out][0] * light[0] + wide->ToBt709Light[out][1] * light[1] +
                                            wide->ToBt709Light[out][2] * light[2]
                                      : light[out]);
        constexpr int Opaque = 255;
        // To the nearest of 8 bits, which gives an alpha widened from 8 bits back as it was.
        const auto cover =
            static_cast<std::uint8_t>(row.Alpha.empty() ? Opaque : (row.Alpha[at] * Opaque + 32767) / 65535);
        pixels[at] = {mapped[0], mapped[1], mapped[2], cover};
    }
}

} // namespace quorvane::platform::Primaries
