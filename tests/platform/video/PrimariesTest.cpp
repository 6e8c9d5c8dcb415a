#include "platform/video/Primaries.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>

namespace quorvane::platform::Primaries {
namespace {

/// The level that a grey of this value on every channel is shown at.
int GreyLevel(Colours colours, double value) {
    const std::array<std::uint16_t, 1> grey{static_cast<std::uint16_t>(std::lround(value * 65535))};
    Pixel shown{};
    ToBt709(colours, {grey, grey, grey}, {&shown, 1});
    EXPECT_TRUE(shown.R == shown.G && shown.G == shown.B && shown.A == 255) << value;
    return shown.G;
}

TEST(Primaries, HighRangeShowsAFaceAsStandardRangeWouldAndRollsItsHighlightsOff) {
    // The signposts that BT.2408 gives of a grey scale: a grey card of 18 % at 26 cd/m² (38 % of HLG and of PQ), kept
    // as it is, and the reference white of 203 cd/m² (75 % of HLG, 58 % of PQ), which lies above the knee. The peaks
    // come close to white without one clipping the other.
    const struct {
        Transfer Light;
        double Value;
        int Level;
    } cases[] = {{Transfer::Hlg, 0.38, 109},    {Transfer::Pq, 0.3807, 109}, {Transfer::Hlg, 0.75, 244},
                 {Transfer::Pq, 0.5807, 244},   {Transfer::Hlg, 1, 254},     {Transfer::Pq, 1, 255},
                 {Transfer::Standard, 0.5, 128}};
    for (const auto& [light, value, level] : cases)
        EXPECT_NEAR(GreyLevel({.Primaries = Gamut::Bt2020, .Light = light}, value), level, 1)
            << static_cast<int>(light) << value;
    // Highlights keep their order, and black stays black.
    int before = GreyLevel({.Primaries = Gamut::Bt2020, .Light = Transfer::Hlg}, 0.75);
    for (const double value : {0.8, 0.85, 0.9}) {
        const int level = GreyLevel({.Primaries = Gamut::Bt2020, .Light = Transfer::Hlg}, value);
        EXPECT_GT(level, before) << value;
        before = level;
    }
    for (const Transfer light : {Transfer::Standard, Transfer::Hlg, Transfer::Pq})
        EXPECT_EQ(GreyLevel({.Primaries = Gamut::Bt2020, .Light = light}, 0), 0);
}

} // namespace
} // namespace quorvane::platform::Primaries
