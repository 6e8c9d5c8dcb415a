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

/// The plane of `width` × `height` whose rows start `stride` apart in `from`, into `to` with `border` values of `none`
/// about it on every side.
void PadInto(const float* from, std::size_t stride, int width, int height, int border, float none,
             std::vector<float>& to) {
    const std::size_t padded = static_cast<std::size_t>(width) + 2 * static_cast<std::size_t>(border);
    to.assign(padded * static_cast<std::size_t>(height + 2 * border), none);
    for (int y = 0; y < height; ++y) {
        const float* const row = from + static_cast<std::size_t>(y) * stride;
        std::copy(row, row + width, &to[static_cast<std::size_t>(y + border) * padded + border]);
    }
}

/// A plane of `width` × `height` laid out with `radius` values of what `pick` never chooses about it on every side,
/// each of its values set to the pick over the square of 2 `radius` + 1 that starts at it: the pixel `radius` before
/// and above holds the pick over its own square, of the plane's values alone, in the padded rows. `spare` is worked
/// in. A value whose square runs past its row's end into the next is never read.
template <typename Pick>
void PickOverSquares(std::vector<float>& padded, std::vector<float>& spare, int width, int height, int radius,
                     Pick pick) {
    const std::size_t stride = static_cast<std::size_t>(width) + 2 * static_cast<std::size_t>(radius);
    const int window = 2 * radius + 1;
    // Along the rows, every value that the pass down the columns reads: up to the last padded row's last pixel.
    const auto lastRow = static_cast<std::size_t>(height + 2 * radius - 1);
    PickOverWindows(padded, spare, lastRow * stride + width, 1, window, pick);
    PickOverWindows(padded, spare, static_cast<std::size_t>(height - 1) * stride + width, stride, window, pick);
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
    // Flat passes over the whole plane, so that the compiler does several values at a time. The plane is laid out
    // with `radius` values on every side that the pick never chooses, so that a square at its edge holds only the
    // plane's own pixels; the least over each square is laid out the same way again for the most over it.
    const auto least = [](float a, float b) { return std::min(a, b); };
    const auto most = [](float a, float b) { return std::max(a, b); };
    constexpr float infinity = std::numeric_limits<float>::infinity();
    const std::size_t stride = static_cast<std::size_t>(_width) + 2 * static_cast<std::size_t>(radius);
    thread_local std::vector<float> padded, spare;
    PadInto(_values.data(), _width, _width, _height, radius, infinity, padded);
    PickOverSquares(padded, spare, _width, _height, radius, least);
    PadInto(padded.data(), stride, _width, _height, radius, -infinity, spare);
    padded.swap(spare);
    PickOverSquares(padded, spare, _width, _height, radius, most);
    for (int y = 0; y < _height; ++y) {
        const float* const row = &padded[static_cast<std::size_t>(y) * stride];
        std::copy(row, row + _width, &_values[static_cast<std::size_t>(y) * _width]);
    }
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
