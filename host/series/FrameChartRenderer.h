// Measure series as a line chart.
#pragma once

#include "host/series/MeasureSeries.h"
#include "platform/image/Texture.h"

#include <array>

namespace quorvane::FrameChartRenderer {

/// The number of points to aim for in each series; longer ones are thinned out.
inline constexpr int GraphMax = 100;

/// Series j has the colour j modulo ten.
inline constexpr std::array<platform::Pixel, 10> Palette{{
    {31, 119, 180, 255},
    {255, 127, 14, 255},
    {44, 160, 44, 255},
    {214, 39, 40, 255},
    {148, 103, 189, 255},
    {140, 86, 75, 255},
    {227, 119, 194, 255},
    {127, 127, 127, 255},
    {188, 189, 34, 255},
    {23, 190, 207, 255},
}};

struct ValueRange {
    float Min = 0;
    float Max = 0;
};

/// The vertical axis: every finite value, with a margin.
[[nodiscard]] ValueRange Range(const MeasureSeries::Result& data);

/// A line breaks at a value that is not finite. Both sizes must be positive.
[[nodiscard]] platform::Texture Render(const MeasureSeries::Result& data, int w, int h);

} // namespace quorvane::FrameChartRenderer
