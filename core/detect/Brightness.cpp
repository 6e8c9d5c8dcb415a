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

/// Each of the first `count` values of `from` into `to` as the pick of it and the value `reach` places on. Flat over
/// the whole plane, whose values are read in order, so that the compiler does several at a time.
template <typename Pick>
void PickWithFurther(const std::vector<float>& from, std::vector<float>& to, std::size_t count, std::size_t reach,
                     Pick pick) {
    const float* const near = from.data();
    const float* const far = from.data() + reach;
    float* const out = to.data();
    for (std::size_t k = 0; k < count; ++k)
        out[k] = pick(near[k], far[k]);
}

/// Each of the first `count` values of `values`, `stride` apart, the pick of the `window` values from it on at that
/// stride, in `values`; `spare` is worked in. Windows of twice the length are picked from pairs of the last ones until
/// the next would be too long, and the window from two of those that overlap, so that the cost grows with the
/// logarithm of the window alone.
template <typename Pick>
void PickOverWindows(std::vector<float>& values, std::vector<float>& spare, std::size_t count, std::size_t stride,
                     int window, Pick pick) {
    const auto longest = static_cast<std::size_t>(window - 1) * stride;
    spare.resize(values.size());
    std::size_t length = 1;
    for (; 2 * length <= static_cast<std::size_t>(window); length *= 2) {
        // Each value is picked from windows of `length` that later values still need, up to the last one read.
        const std::size_t reach = length * stride;
        PickWithFurther(values, spare, count + longest - (2 * length - 1) * stride, reach, pick);
        values.swap(spare);
    }
    PickWithFurther(values, spare, count, (static_cast<std::size_t>(window) - length) * stride, pick);
    values.swap(spare);
}

} // namespace

void Brightness::RemoveSmallHighlightsBetweenPixels(int radius) {
    // The square's 2 `radius` + 1 pixels are 2 `inset` + 1 points of the finer plane; the least and then the most over
    // it read `inset` pixels about each, so the pixels nearer the edge than that keep their values.
    const int inset = 2 * radius;
    if (radius < 1 || _width <= 2 * inset || _height <= 2 * inset)
        return;
    // The plane twice as finely, a point between two pixels their mean and one between four theirs, so that a pixel
    // keeps its value.
    const int fineWidth = 2 * _width - 1, fineHeight = 2 * _height - 1;
    const auto stride = static_cast<std::size_t>(fineWidth);
    thread_local std::vector<float> fine, spare;
    fine.resize(stride * fineHeight);
    for (int y = 0; y < _height; ++y) {
        const float* const row = &_values[static_cast<std::size_t>(y) * _width];
        float* const out = &fine[2 * static_cast<std::size_t>(y) * stride];
        for (int x = 0; x + 1 < _width; ++x) {
            out[2 * x] = row[x];
            out[2 * x + 1] = (row[x] + row[x + 1]) / 2;
        }
        out[fineWidth - 1] = row[_width - 1];
    }
    for (int y = 1; y < fineHeight; y += 2) {
        float* const out = &fine[static_cast<std::size_t>(y) * stride];
        const float* const above = out - stride;
        const float* const below = out + stride;
        for (std::size_t x = 0; x < stride; ++x)
            out[x] = (above[x] + below[x]) / 2;
    }
    // Each pass sets a value to the pick over the window that starts at it, so that after the least and the most along
    // both axes a point's opening lies 2 `inset` points before it along each. A value whose window runs past its row's
    // end into the next is never read.
    const auto least = [](float a, float b) { return std::min(a, b); };
    const auto most = [](float a, float b) { return std::max(a, b); };
    const int window = 2 * inset + 1;
    const auto shrink = static_cast<std::size_t>(window - 1);
    std::size_t count = fine.size() - shrink * (stride + 1);
    PickOverWindows(fine, spare, count + shrink * stride, 1, window, least);
    PickOverWindows(fine, spare, count, stride, window, least);
    PickOverWindows(fine, spare, count - shrink, 1, window, most);
    // Only the pixels are read back: the most down the columns is taken over those at a pixel's column alone.
    const int columns = _width - 2 * inset, rows = fineHeight - static_cast<int>(shrink);
    std::vector<float>& kept = spare;
    kept.resize(static_cast<std::size_t>(columns) * rows);
    for (int y = 0; y < rows; ++y) {
        const float* const row = &fine[static_cast<std::size_t>(y) * stride];
        for (int x = 0; x < columns; ++x)
            kept[static_cast<std::size_t>(y) * columns + x] = row[2 * x];
    }
    thread_local std::vector<float> other;
    PickOverWindows(kept, other, (static_cast<std::size_t>(rows) - shrink) * columns, columns, window, most);
    for (int y = inset; y < _height - inset; ++y) {
        const float* const row = &kept[static_cast<std::size_t>(2 * (y - inset)) * columns];
        std::copy(row, row + columns, &_values[static_cast<std::size_t>(y) * _width + inset]);
    }
}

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
