// Fills the planes of a tensor, from pixels one for one or averaged over the footprints of a window's pixels.
#include "core/detect/ImageTensor.h"

#include "core/image/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <stdexcept>

namespace quorvane {

namespace {

/// The source pixels that one window position along an axis averages, and how much each counts.
struct Footprint {
    int First = 0;
    std::vector<float> Weights;
};

/// Window position i stands for source position c = (i - offset) / scale and covers [c - half, c + half], its
/// footprint, at least one source pixel wide. Each source pixel j, which covers [j - 0.5, j + 0.5], counts with the
/// share of the footprint that it covers. Shrinking, that is the mean of the photo under the window pixel, which does
/// not alias and moves smoothly with the window; magnifying, it interpolates linearly between the nearest two pixels.
/// Pixels outside the source are left out, which makes them black.
std::vector<Footprint> Footprints(int count, float scale, float offset, int sourceSize) {
    std::vector<Footprint> footprints(count);
    const double half = std::max(0.5 / scale, 0.5);
    const auto covered = [half](double from, double to) {
        return std::clamp(to, -half, half) - std::clamp(from, -half, half);
    };
    for (int i = 0; i < count; ++i) {
        const double centre = (i - static_cast<double>(offset)) / scale;
        const int first = std::max(static_cast<int>(std::floor(centre - half + 0.5)), 0);
        const int last = std::min(static_cast<int>(std::ceil(centre + half - 0.5)), sourceSize - 1);
        footprints[i].First = first;
        for (int j = first; j <= last; ++j)
            footprints[i].Weights.push_back(
                static_cast<float>(covered(j - 0.5 - centre, j + 0.5 - centre) / (2 * half)));
    }
    return footprints;
}

/// Four values a pixel, alpha too, so that the loops run over plain arrays of bytes and floats.
constexpr int Channels = 4;
static_assert(sizeof(Rgba32) == Channels);

/// A pixel's four channels in one vector register. Each lane is rounded as a float of its own would be, so working
/// on all four at once gives the bits of working on each in turn.
using Lanes = float __attribute__((vector_size(Channels * sizeof(float))));

Lanes LoadLanes(const float* values) {
    Lanes lanes;
    std::memcpy(&lanes, values, sizeof lanes);
    return lanes;
}

/// `blended[i]` is the sum over k, in that order, of `weights[k] * rows[k][i]`, for i < `count`. The first row is
/// weighed in place of adding it to zeros, which gives the same bits: every product is at least +0.
QUORVANE_WIDE_VECTORS void BlendRows(std::span<const std::uint8_t* const> rows, std::span<const float> weights,
                                     float* blended, int count) {
    {
        const std::uint8_t* bytes = rows[0];
        const float weight = weights[0];
        for (int i = 0; i < count; ++i)
            blended[i] = weight * static_cast<float>(bytes[i]);
    }
    for (std::size_t k = 1; k < rows.size(); ++k) {
        const std::uint8_t* bytes = rows[k];
        const float weight = weights[k];
        for (int i = 0; i < count; ++i)
            blended[i] += weight * static_cast<float>(bytes[i]);
    }
}

/// Where the points of one line of a turned window fall in its grid: for each, the grid pixel below and left of it,
/// as the index of its first value, and how far past that pixel it lies across and up.
struct GridPoints {
    std::vector<int> Lower;
    std::vector<float> Across;
    std::vector<float> Up;
};

/// The line's points lie `along[j]` from the window's middle across and `y` up, in grid pixels; the window is turned
/// by the angle of `cos` and `sin` about `gridMiddle`. The grid reaches a pixel beyond the turned window, so a
/// point's grid coordinates are at least about 1: truncation is their floor, and the loop is one over plain arrays.
QUORVANE_WIDE_VECTORS void PlaceInGrid(std::span<const float> along, float y, float cos, float sin, float gridMiddle,
                                       int gridSide, GridPoints& points) {
    const int count = static_cast<int>(along.size());
    int* lower = points.Lower.data();
    float* across = points.Across.data();
    float* up = points.Up.data();
    for (int j = 0; j < count; ++j) {
        const float x = along[j];
        const float u = gridMiddle + cos * x + sin * y - 0.5f;
        const float v = gridMiddle - sin * x + cos * y - 0.5f;
        const int left = static_cast<int>(u);
        const int bottom = static_cast<int>(v);
        across[j] = u - static_cast<float>(left);
        up[j] = v - static_cast<float>(bottom);
        lower[j] = ((gridSide - 1 - bottom) * gridSide + left) * Channels;
    }
}

/// How a window's values are laid out, rows from the top either way.
enum class Layout {
    /// As the networks take them: the red, green and blue planes in turn.
    Planes,
    /// Red, green, blue and alpha side by side, so that a pixel's channels are read and blended as one vector.
    Pixels,
};

/// AreaWindowTensor, in either layout.
std::vector<float> AreaWindow(const FaceImage& photo, float scale, Vec2 offset, int side, Parallel* parallel,
                              Layout layout) {
    const std::size_t planeSize = static_cast<std::size_t>(side) * side;
    std::vector<float> values((layout == Layout::Planes ? 3 : Channels) * planeSize, 0.0f);
    if (!photo.IsValid() || !(scale > 0) || side < 1)
        return values;

    const auto columns = Footprints(side, scale, offset.X, photo.Width());
    const auto rows = Footprints(side, scale, offset.Y, photo.Height());
    // The photo's columns that any window column reads, blended down each window row first.
    int firstColumn = photo.Width(), lastColumn = -1;
    for (const Footprint& column : columns) {
        if (column.Weights.empty())
            continue;
        firstColumn = std::min(firstColumn, column.First);
        lastColumn = std::max(lastColumn, column.First + static_cast<int>(column.Weights.size()) - 1);
    }
    if (lastColumn < firstColumn)
        return values;

    const int span = lastColumn - firstColumn + 1;
    // Window rows from `from` to `to` (excluded). Each row is computed alone, the same on any thread.
    const auto cutRows = [&](int from, int to) {
        std::vector<float> blended(static_cast<std::size_t>(span) * Channels);
        std::vector<const std::uint8_t*> photoRows;
        for (int windowRow = from; windowRow < to; ++windowRow) {
            const Footprint& row = rows[windowRow];
            if (row.Weights.empty())
                continue;
            photoRows.clear();
            for (std::size_t k = 0; k < row.Weights.size(); ++k)
                photoRows.push_back(reinterpret_cast<const std::uint8_t*>(
                    photo.Row(row.First + static_cast<int>(k)).subspan(firstColumn).data()));
            BlendRows(photoRows, row.Weights, blended.data(), span * Channels);
            // The rows run from the top.
            const std::size_t rowStart = static_cast<std::size_t>(side - 1 - windowRow) * side;
            for (int windowColumn = 0; windowColumn < side; ++windowColumn) {
                const Footprint& column = columns[windowColumn];
                Lanes sum{};
                const float* pixels = blended.data() + static_cast<std::size_t>(column.First - firstColumn) * Channels;
                for (std::size_t k = 0; k < column.Weights.size(); ++k)
                    sum += column.Weights[k] * LoadLanes(pixels + k * Channels);
                sum /= 255;
                if (layout == Layout::Pixels) {
                    std::memcpy(values.data() + (rowStart + windowColumn) * Channels, &sum, sizeof sum);
                } else {
                    for (int channel = 0; channel < 3; ++channel)
                        values[channel * planeSize + rowStart + windowColumn] = sum[channel];
                }
            }
        }
    };

    ParallelFor(parallel, side, cutRows);
    return values;
}

} // namespace

std::vector<float> ToPlanarTensor(const FaceImage& image, const std::array<float, 3>& mean,
                                  const std::array<float, 3>& deviation) {
    std::array<std::array<float, 256>, 3> valueOf;
    for (int channel = 0; channel < 3; ++channel)
        for (int byte = 0; byte < 256; ++byte)
            valueOf[channel][byte] = (static_cast<float>(byte) / 255 - mean[channel]) / deviation[channel];

    const std::size_t planeSize = image.Pixels().size();
    std::vector<float> tensor(3 * planeSize);
    std::size_t index = 0;
    for (int y = 0; y < image.Height(); ++y) {
        for (const Rgba32 pixel : image.RowFromTop(y)) {
            tensor[index] = valueOf[0][pixel.R];
            tensor[index + planeSize] = valueOf[1][pixel.G];
            tensor[index + 2 * planeSize] = valueOf[2][pixel.B];
            ++index;
        }
    }
    return tensor;
}

std::vector<float> AreaWindowTensor(const FaceImage& photo, float scale, Vec2 offset, int side, Parallel* parallel) {
    return AreaWindow(photo, scale, offset, side, parallel, Layout::Planes);
}

std::vector<float> TurnedWindowTensor(const FaceImage& photo, float scale, Vec2 centre, float angle, int side, int fine,
                                      Parallel* parallel) {
    const auto offsetFor = [&](float gridScale, int gridSide) {
        const float middle = static_cast<float>(gridSide) / 2;
        return Vec2(middle - 0.5f, middle - 0.5f) + (Vec2(0.5f, 0.5f) - centre) * gridScale;
    };
    if (angle == 0)
        return AreaWindowTensor(photo, scale, offsetFor(scale, side), side, parallel);

    // An unturned grid about the same centre, `fine` times as dense as the window, that holds the turned window and
    // a pixel more. Each window pixel is the mean of fine x fine points of it, each interpolated in the grid: near
    // enough the mean of the photo under the turned footprint, and hardly softer.
    fine = std::max(fine, 1);
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    const int reach =
        static_cast<int>(std::ceil(static_cast<float>(fine * side) * (std::abs(cos) + std::abs(sin)) / 2)) + 1;
    const int gridSide = 2 * reach;
    // The points' places in the grid are counted in ints, which vectorise.
    if (static_cast<std::int64_t>(gridSide) * gridSide * Channels > std::numeric_limits<int>::max())
        throw std::length_error("The turned window is too large to cut.");
    const float gridScale = static_cast<float>(fine) * scale;
    // A grid pixel's channels lie side by side, so that each point is interpolated in all of them at once.
    const std::vector<float> grid =
        AreaWindow(photo, gridScale, offsetFor(gridScale, gridSide), gridSide, parallel, Layout::Pixels);

    const std::size_t planeSize = static_cast<std::size_t>(side) * side;
    const std::size_t gridRow = static_cast<std::size_t>(gridSide) * Channels;
    std::vector<float> tensor(3 * planeSize, 0.0f);
    const float windowMiddle = static_cast<float>(side) / 2;
    const float gridMiddle = static_cast<float>(gridSide) / 2;
    // The points' distances from the window's middle along either axis, in grid pixels: point a of window pixel i
    // lies at index i * fine + a.
    std::vector<float> along(static_cast<std::size_t>(side) * fine);
    for (int i = 0; i < side; ++i)
        for (int a = 0; a < fine; ++a)
            along[static_cast<std::size_t>(i) * fine + a] =
                (static_cast<float>(i) + (static_cast<float>(a) + 0.5f) / static_cast<float>(fine) - windowMiddle) *
                static_cast<float>(fine);
    // Window rows from `from` to `to` (excluded), counted from the bottom as the buffer's are; both the grid and the
    // tensor keep their top row first. Each of a row's fine lines of points is placed in the grid first, all at
    // once; each pixel then interpolates its points in all channels at once, in the same order as one at a time.
    const auto cutRows = [&](int from, int to) {
        std::vector<GridPoints> lines(fine, GridPoints{std::vector<int>(along.size()), std::vector<float>(along.size()),
                                                       std::vector<float>(along.size())});
        for (int row = from; row < to; ++row) {
            for (int b = 0; b < fine; ++b)
                PlaceInGrid(along, along[static_cast<std::size_t>(row) * fine + b], cos, sin, gridMiddle, gridSide,
                            lines[b]);
            const std::size_t rowStart = static_cast<std::size_t>(side - 1 - row) * side;
            for (int column = 0; column < side; ++column) {
                Lanes sum{};
                for (int a = 0; a < fine; ++a) {
                    const std::size_t point = static_cast<std::size_t>(column) * fine + a;
                    for (const GridPoints& line : lines) {
                        const float* lower = grid.data() + line.Lower[point];
                        const float* upper = lower - gridRow;
                        const float across = line.Across[point];
                        const Lanes lowerLeft = LoadLanes(lower), upperLeft = LoadLanes(upper);
                        const Lanes below = lowerLeft + across * (LoadLanes(lower + Channels) - lowerLeft);
                        const Lanes above = upperLeft + across * (LoadLanes(upper + Channels) - upperLeft);
                        sum += below + line.Up[point] * (above - below);
                    }
                }
                sum /= static_cast<float>(fine * fine);
                for (std::size_t plane = 0; plane < 3; ++plane)
                    tensor[plane * planeSize + rowStart + column] = sum[plane];
            }
        }
    };
    ParallelFor(parallel, side, cutRows);
    return tensor;
}

} // namespace quorvane
