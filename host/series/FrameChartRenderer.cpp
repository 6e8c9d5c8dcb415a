/*
 * Draws the series of a result as coloured lines over a light grid. Render fills the canvas, asks
 * Range for one vertical axis shared by all series, and has DrawSeries turn values into pixels and
 * join them. Rows run bottom-up throughout, and the finished buffer is moved into the texture.
 */
#include "host/series/FrameChartRenderer.h"

#include "core/image/MathHelpers.h"
#include "core/render/WalkLine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace quorvane::FrameChartRenderer {

using platform::Pixel;

namespace {

constexpr Pixel GroundColor{250, 250, 250, 255};
constexpr Pixel GridColor{220, 220, 220, 255};
constexpr std::array GridHeights{0.25f, 0.5f, 0.75f};
constexpr int LineThickness = 3;
/// The share of the values' span that is added above and below them.
constexpr float AxisMargin = 0.08f;

/// Rows from the bottom up, so y grows with the value.
struct Canvas {
    Vec2i Size;
    std::vector<Pixel> Pixels;

    std::span<Pixel> Row(int y) { return std::span(Pixels).subspan(static_cast<size_t>(y) * Size.X, Size.X); }
};

/// The pixel at a fraction of the way from the first to the last of `count`; halves go to the even one.
int PixelAt(float fraction, int count) {
    // For 101 pixels 0.25 gives 25. For 102 pixels 0.5 gives 50.5, which rounds to 50.
    return MathHelpers::TruncToInt(std::nearbyint(fraction * static_cast<float>(count - 1)));
}

bool IsFlat(ValueRange range) {
    // The tolerance grows with the values, since large floats lie further apart. The smallest
    // normal float is its lower limit, so that a range of only zeros counts as flat as well.
    const float tolerance = MathHelpers::Epsilon * std::max(std::abs(range.Min), std::abs(range.Max));
    return range.Max - range.Min < std::max(tolerance, std::numeric_limits<float>::min());
}

void Plot(Canvas& canvas, Vec2i center, Pixel color, int thickness) {
    // A thickness of 3 gives radius 1 and a square of 3 x 3 pixels. The loops are clipped to the
    // canvas, so a centre at the edge is fine.
    const int radius = thickness / 2;
    for (int y = std::max(center.Y - radius, 0); y <= std::min(center.Y + radius, canvas.Size.Y - 1); ++y) {
        for (int x = std::max(center.X - radius, 0); x <= std::min(center.X + radius, canvas.Size.X - 1); ++x)
            canvas.Row(y)[x] = color;
    }
}

void DrawLine(Canvas& canvas, Vec2i from, Vec2i to, Pixel color, int thickness) {
    WalkLine(from, to, canvas.Size, thickness / 2, [&](int x, int y) { Plot(canvas, {x, y}, color, thickness); });
}

void DrawSeries(Canvas& canvas, std::span<const float> values, ValueRange axis, Pixel color) {
    const int count = static_cast<int>(values.size());
    // Whole-number division: 199 values give step 1 and are all visited, while 250 give step 2 and
    // 125 points. The lower limit of 1 keeps the loop moving for short series.
    const int step = std::max(count / GraphMax, 1);
    // At least 1, so that a single value does not divide zero by zero.
    const auto lastIndex = static_cast<float>(std::max(count - 1, 1));
    std::optional<Vec2i> previous;
    for (int index = 0; index < count; index += step) {
        if (!std::isfinite(values[index])) {
            // Forgetting the last point keeps a line from bridging the gap.
            previous.reset();
            continue;
        }
        // Range never returns a flat axis for ordinary values, so the division is defined. Values
        // from 0 to 10 get the axis -0.8 to 10.8, which puts 0 at about 0.07 of the height and 10
        // at about 0.93.
        const Vec2i point(PixelAt(static_cast<float>(index) / lastIndex, canvas.Size.X),
                          PixelAt((values[index] - axis.Min) / (axis.Max - axis.Min), canvas.Size.Y));
        if (previous)
            DrawLine(canvas, *previous, point, color, LineThickness);
        previous = point;
    }
}

} // namespace

ValueRange Range(const MeasureSeries::Result& data) {
    // Starts inside out, so the first finite value replaces both ends. If there is none, Min stays
    // above Max and the range becomes 0 to 1 below.
    ValueRange range{std::numeric_limits<float>::max(), std::numeric_limits<float>::lowest()};
    for (const std::string& name : data.ItemNames) {
        for (const float value : data.Series.at(name)) {
            if (std::isfinite(value))
                range = {std::min(range.Min, value), std::max(range.Max, value)};
        }
    }
    if (range.Min > range.Max)
        range = {0, 1};
    // Equal values would leave no height to divide by. A series that is 5 throughout gets 4 to 6,
    // and with the margin 3.84 to 6.16.
    if (IsFlat(range))
        range = {range.Min - 1, range.Max + 1};
    const float margin = (range.Max - range.Min) * AxisMargin;
    return {range.Min - margin, range.Max + margin};
}

platform::Texture Render(const MeasureSeries::Result& data, int w, int h) {
    Canvas canvas{{w, h}, std::vector(static_cast<size_t>(w) * h, GroundColor)};
    // The grid comes before the series, so the lines cover it.
    for (const float height : GridHeights)
        std::ranges::fill(canvas.Row(PixelAt(height, h)), GridColor);

    const ValueRange axis = Range(data);
    // Later items are drawn over earlier ones. Each name must have a series, because at() throws
    // for one that is missing.
    for (size_t item = 0; item < data.ItemNames.size(); ++item)
        DrawSeries(canvas, data.Series.at(data.ItemNames[item]), axis, Palette[item % Palette.size()]);
    return {w, h, std::move(canvas.Pixels)};
}

} // namespace quorvane::FrameChartRenderer
