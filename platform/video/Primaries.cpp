#include "platform/video/Primaries.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace quorvane::platform::Primaries {

namespace {

constexpr double DisplayGamma = 2.4;
/// Steps of the table that encodes light again, on the scale of its square root: fine enough near black, where the
/// curve is steep, to round each level as the curve itself would.
constexpr int EncodeSteps = 4095;

/// Linear BT.2020 RGB to linear BT.709 RGB, by rows.
constexpr float ToBt709[3][3] = {
    {1.6605f, -0.5876f, -0.0728f}, {-0.1246f, 1.1329f, -0.0083f}, {-0.0182f, -0.1006f, 1.1187f}};

struct Tables {
    std::array<float, 65536> Light{};
    std::array<std::uint8_t, EncodeSteps + 1> Level{};

    Tables() {
        for (std::size_t level = 0; level < Light.size(); ++level)
            Light[level] = static_cast<float>(std::pow(static_cast<double>(level) / 65535, DisplayGamma));
        // A step stands for the roots from its start to the next one's, and is encoded at their middle.
        for (int step = 0; step <= EncodeSteps; ++step) {
            const double root = std::min((step + 0.5) / EncodeSteps, 1.0);
            Level[step] = static_cast<std::uint8_t>(std::lround(255 * std::pow(root * root, 1 / DisplayGamma)));
        }
    }
};

} // namespace

bool AreWide(const AVFrame& picture) {
    if (picture.color_primaries != AVCOL_PRI_BT2020)
        return false;
    switch (picture.color_trc) {
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_SMPTE170M:
    case AVCOL_TRC_BT2020_10:
    case AVCOL_TRC_BT2020_12:
    case AVCOL_TRC_UNSPECIFIED:
        return true;
    default:
        return false;
    }
}

void Bt2020ToBt709(const WideRow& row, std::span<Pixel> pixels) {
    static const Tables tables;
    const auto encode = [](float light) {
        const float root = std::sqrt(std::clamp(light, 0.f, 1.f));
        return tables.Level[static_cast<std::size_t>(root * EncodeSteps)];
    };
    for (std::size_t at = 0; at < pixels.size(); ++at) {
        const std::array<float, 3> light{tables.Light[row.Red[at]], tables.Light[row.Green[at]],
                                         tables.Light[row.Blue[at]]};
        std::array<std::uint8_t, 3> mapped{};
        for (int out = 0; out < 3; ++out)
            mapped[out] = encode(ToBt709[out][0] * light[0] + ToBt709[out][1] * light[1] + ToBt709[out][2] * light[2]);
        pixels[at] = {mapped[0], mapped[1], mapped[2], 255};
    }
}

} // namespace quorvane::platform::Primaries
