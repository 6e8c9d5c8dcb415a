#include "core/detect/Brightness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>

namespace quorvane {

Brightness::Brightness(const FaceImage& photo, Vec2 centre, Vec2 reach, int blur)
    : _left(static_cast<int>(std::floor(centre.X - reach.X))), _top(static_cast<int>(std::floor(centre.Y - reach.Y))),
      _width(static_cast<int>(std::ceil(2 * reach.X)) + 2), _height(static_cast<int>(std::ceil(2 * reach.Y)) + 2),
      // One more value than the plane holds, which a sample at its last pixel reads four wide and weighs nothing.
      _values(static_cast<std::size_t>(_width) * _height + 1) {
    // The squares' sums are slid down the columns and then along each row, in thousandths of a level so that they
    // stay exact however far they slide; each pixel is read once.
    const int wide = _width + 2 * blur, square = 2 * blur + 1;
    const int firstColumn = _left - blur;
    const bool inside = firstColumn >= 0 && firstColumn + wide <= photo.Width();
    // Kept from one plane to the next on a thread, which spares the memory's being mapped afresh for each: the last
    // `square` rows read, each in the place of the one `square` rows above it, and their sums down each column.
    thread_local std::vector<std::int32_t> rows;
    thread_local std::vector<std::int64_t> down;
    rows.assign(static_cast<std::size_t>(square) * wide, 0);
    down.assign(static_cast<std::size_t>(wide), 0);
    const double share = 1.0 / (1000.0 * square * square);
    for (int y = 0; y < _height + square - 1; ++y) {
        const Rgba32* const pixels = photo.RowFromTop(std::clamp(_top - blur + y, 0, photo.Height() - 1)).data();
        std::int32_t* const leaving = &rows[static_cast<std::size_t>(y % square) * wide];
        for (int x = 0; x < wide; ++x) {
            const std::int32_t value =
                Thousandths(pixels[inside ? firstColumn + x : std::clamp(firstColumn + x, 0, photo.Width() - 1)]);
            down[x] += value - leaving[x];
            leaving[x] = value;
        }
        if (y < square - 1)
            continue;
        float* const out = &_values[static_cast<std::size_t>(y - (square - 1)) * _width];
        std::int64_t along = 0;
        for (int x = 0; x < square; ++x)
            along += down[x];
        out[0] = static_cast<float>(static_cast<double>(along) * share);
        for (int x = 1; x < _width; ++x) {
            along += down[x + square - 1] - down[x - 1];
            out[x] = static_cast<float>(static_cast<double>(along) * share);
        }
    }
}

namespace {

/// Each value replaced by the least (or the most) of those within `radius` of it along rows or, with `rows` false,
/// along columns, the plane's edge continuing. `none` is what `pick` never chooses over a value. The line is cut into
/// blocks as long as the window, and each block's running pick from its start and from its end gives any window, which
/// spans at most two blocks, from two values: the cost does not grow with the radius.
template <typename Pick>
void ExtremeAlong(std::vector<float>& values, int width, int height, int radius, bool rows, Pick pick, float none) {
    const int lines = rows ? height : width, length = rows ? width : height;
    const auto at = [&](int line, int k) -> float& {
        return values[rows ? static_cast<std::size_t>(line) * width + k : static_cast<std::size_t>(k) * width + line];
    };
    const int window = 2 * radius + 1;
    const int blocks = (length + 2 * radius + window - 1) / window;
    const auto padded = static_cast<std::size_t>(blocks) * window;
    // The line with `radius` of nothing before it and at least as much after, so that a window at its ends holds only
    // the line's own values.
    thread_local std::vector<float> line, fromStart, fromEnd;
    line.assign(padded, none);
    fromStart.resize(padded);
    fromEnd.resize(padded);
    for (int l = 0; l < lines; ++l) {
        for (int k = 0; k < length; ++k)
            line[k + radius] = at(l, k);
        for (std::size_t start = 0; start < padded; start += window) {
            const std::size_t end = start + window - 1;
            fromStart[start] = line[start];
            for (std::size_t i = start + 1; i <= end; ++i)
                fromStart[i] = pick(fromStart[i - 1], line[i]);
            fromEnd[end] = line[end];
            for (std::size_t i = end; i-- > start;)
                fromEnd[i] = pick(fromEnd[i + 1], line[i]);
        }
        // The window about k reaches from k to k + 2 radius along the padded line.
        for (int k = 0; k < length; ++k)
            at(l, k) = pick(fromEnd[k], fromStart[k + window - 1]);
    }
}

} // namespace

void Brightness::RemoveSmallHighlights(int radius) {
    if (radius < 1)
        return;
    const auto least = [](float a, float b) { return std::min(a, b); };
    const auto most = [](float a, float b) { return std::max(a, b); };
    constexpr float infinity = std::numeric_limits<float>::infinity();
    for (const bool rows : {true, false})
        ExtremeAlong(_values, _width, _height, radius, rows, least, infinity);
    for (const bool rows : {true, false})
        ExtremeAlong(_values, _width, _height, radius, rows, most, -infinity);
}

float Brightness::SampleAtEdge(float column, float row) const {
    const float left = std::floor(column), top = std::floor(row);
    const std::array<float, 3> across = Spline(column - left), down = Spline(row - top);
    const int x = static_cast<int>(left), y = static_cast<int>(top);
    float sum = 0;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i)
            sum += down[j] * across[i] * At(x - 1 + i, y - 1 + j);
    }
    return sum;
}

} // namespace quorvane
