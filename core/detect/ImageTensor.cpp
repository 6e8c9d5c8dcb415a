// Fills the planes of a tensor, from pixels one for one or averaged over the footprints of a window's pixels.
#include "core/detect/ImageTensor.h"

#include "core/detect/AreaCut.h"
#include "core/image/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <stdexcept>
#include <utility>

namespace quorvane {

namespace {

constexpr int Channels = AreaCut::Channels;
/// An unturned window's rows, in several bands a thread, so that the caller goes on cutting while the threads woken
/// for the window wake, and no thread waits at the end for one that woke late.
constexpr Banding AreaBands{.MinRows = 16, .PerThread = 4};

/// A pixel's four channels in one vector register. Each lane is rounded as a float of its own would be, so working
/// on all four at once gives the bits of working on each in turn.
using Lanes = float __attribute__((vector_size(Channels * sizeof(float))));

Lanes LoadLanes(const float* values) {
    Lanes lanes;
    std::memcpy(&lanes, values, sizeof lanes);
    return lanes;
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
/// The indices count from value `firstValue` of the grid, where the part of it that was cut starts.
QUORVANE_WIDE_VECTORS void PlaceInGrid(std::span<const float> along, float y, float cos, float sin, float gridMiddle,
                                       int gridSide, int firstValue, GridPoints& points) {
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
        lower[j] = ((gridSide - 1 - bottom) * gridSide + left) * Channels - firstValue;
    }
}

/// The window pixels of one row, each the mean of its points in `lines`, one line for each of its `fine` rows of
/// points, interpolated in `rows`, into the red, green and blue `planes`. Each pixel sums its points in all channels
/// at once, from nought, across and then up, as one channel at a time would.
[[gnu::always_inline]] inline void InterpolatePixels(const float* rows, std::size_t gridRow,
                                                     std::span<const GridPoints> lines, int fine, int side,
                                                     std::array<float*, 3> planes) {
    for (int column = 0; column < side; ++column) {
        Lanes sum{};
        for (int a = 0; a < fine; ++a) {
            const std::size_t point = static_cast<std::size_t>(column) * fine + a;
            for (int b = 0; b < fine; ++b) {
                const GridPoints& line = lines[b];
                const float* lowerLeft = rows + line.Lower[point];
                const float* upperLeft = lowerLeft - gridRow;
                const float share = line.Across[point];
                const Lanes lowLeft = LoadLanes(lowerLeft), highLeft = LoadLanes(upperLeft);
                const Lanes below = lowLeft + share * (LoadLanes(lowerLeft + Channels) - lowLeft);
                const Lanes above = highLeft + share * (LoadLanes(upperLeft + Channels) - highLeft);
                sum += below + line.Up[point] * (above - below);
            }
        }
        sum /= static_cast<float>(fine * fine);
        for (int plane = 0; plane < 3; ++plane)
            planes[plane][column] = sum[plane];
    }
}

/// InterpolatePixels, with the counts of points that the windows use made constants, so that their loops unroll and
/// the division by a power of two becomes the multiplication that gives its bits.
QUORVANE_WIDE_VECTORS void InterpolateRow(const float* rows, std::size_t gridRow, std::span<const GridPoints> lines,
                                          int side, std::array<float*, 3> planes) {
    switch (lines.size()) {
    case 1:
        return InterpolatePixels(rows, gridRow, lines, 1, side, planes);
    case 2:
        return InterpolatePixels(rows, gridRow, lines, 2, side, planes);
    default:
        return InterpolatePixels(rows, gridRow, lines, static_cast<int>(lines.size()), side, planes);
    }
}

/// What every band of a turned window's rows shares: the unturned grid, `fine` times as dense as the window, that
/// holds the turned window and a pixel more, and the tensor that the bands fill.
struct TurnedCut {
    const AreaCut& Grid;
    int Side = 0;
    int Fine = 0;
    int GridSide = 0;
    float Cos = 0;
    float Sin = 0;
    /// The points' distances from the window's middle along either axis, in grid pixels: point a of window pixel i
    /// lies at index i * fine + a.
    std::vector<float> Along;
    std::vector<float>& Tensor;

    [[nodiscard]] int GridRowValues() const { return GridSide * Channels; }
    [[nodiscard]] float GridMiddle() const { return static_cast<float>(GridSide) / 2; }

    /// The grid rows, counted from the bottom, that window rows [from, to) read. A point's row falls as PlaceInGrid
    /// finds it, and every step of that sum rounds monotonically, so the lowest and highest lie at the band's corners;
    /// each point reads its row and the one above, and a row more either way holds off any doubt.
    [[nodiscard]] std::pair<int, int> GridRowsOf(int from, int to) const {
        float lowest = std::numeric_limits<float>::infinity();
        float highest = -lowest;
        for (const float x : {Along.front(), Along.back()}) {
            for (const float y :
                 {Along[static_cast<std::size_t>(from) * Fine], Along[static_cast<std::size_t>(to) * Fine - 1]}) {
                const float v = GridMiddle() - Sin * x + Cos * y - 0.5f;
                lowest = std::min(lowest, v);
                highest = std::max(highest, v);
            }
        }
        return {std::max(static_cast<int>(std::floor(lowest)) - 1, 0),
                std::min(static_cast<int>(std::floor(highest)) + 2, GridSide - 1)};
    }

    /// Where band `band` of `bands` starts among the window's rows.
    [[nodiscard]] int BandStart(int band, int bands) const { return Side * band / bands; }

    /// How many grid rows `bands` bands cut, each those that it reads.
    [[nodiscard]] std::int64_t RowsCutInBands(int bands) const {
        std::int64_t rows = 0;
        for (int band = 0; band < bands; ++band) {
            const auto range = GridRowsOf(BandStart(band, bands), BandStart(band + 1, bands));
            rows += range.second - range.first + 1;
        }
        return rows;
    }

    /// Grid rows [lowest, highest] into `rows`, which holds the grid from row `top` down, each row alone; a row that
    /// the photo does not reach is black.
    void CutGridRows(int lowest, int highest, float* rows, int top) const {
        AreaCut::Scratch scratch;
        for (int row = lowest; row <= highest; ++row) {
            float* values = rows + static_cast<std::size_t>(top - row) * GridRowValues();
            if (!Grid.CutRow(row, values, scratch))
                std::fill_n(values, GridRowValues(), 0.0f);
        }
    }

    /// Window rows from `from` to `to` (excluded), counted from the bottom as the buffer's are, from `rows`, the grid
    /// from row `top` down; the tensor keeps its top row first. Each of a row's fine lines of points is placed in the
    /// grid first, all at once; each pixel then interpolates its points in all channels at once, in the same order as
    /// one at a time.
    void Interpolate(int from, int to, const float* rows, int top) const {
        const std::size_t planeSize = static_cast<std::size_t>(Side) * Side;
        const std::size_t gridRow = GridRowValues();
        const int firstValue = (GridSide - 1 - top) * GridRowValues();
        std::vector<GridPoints> lines(Fine, GridPoints{std::vector<int>(Along.size()), std::vector<float>(Along.size()),
                                                       std::vector<float>(Along.size())});
        for (int row = from; row < to; ++row) {
            for (int b = 0; b < Fine; ++b)
                PlaceInGrid(Along, Along[static_cast<std::size_t>(row) * Fine + b], Cos, Sin, GridMiddle(), GridSide,
                            firstValue, lines[b]);
            const std::size_t rowStart = static_cast<std::size_t>(Side - 1 - row) * Side;
            InterpolateRow(rows, gridRow, lines, Side,
                           {Tensor.data() + rowStart, Tensor.data() + planeSize + rowStart,
                            Tensor.data() + 2 * planeSize + rowStart});
        }
    }
};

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
    const std::size_t planeSize = static_cast<std::size_t>(std::max(side, 0)) * std::max(side, 0);
    std::vector<float> values(3 * planeSize, 0.0f);
    const AreaCut cut(photo, scale, offset, side);
    if (!cut.Reaches())
        return values;
    const auto cutBand = [&](int from, int to) {
        AreaCut::Scratch scratch;
        std::vector<float> pixels(static_cast<std::size_t>(side) * Channels);
        for (int row = from; row < to; ++row) {
            if (!cut.CutRow(row, pixels.data(), scratch))
                continue;
            // The rows run from the top.
            const std::size_t rowStart = static_cast<std::size_t>(side - 1 - row) * side;
            for (int column = 0; column < side; ++column)
                for (int channel = 0; channel < 3; ++channel)
                    values[channel * planeSize + rowStart + column] = pixels[column * Channels + channel];
        }
    };
    ParallelFor(parallel, side, cutBand, AreaBands);
    return values;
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
    const AreaCut grid(photo, gridScale, offsetFor(gridScale, gridSide), gridSide);
    std::vector<float> tensor(3 * static_cast<std::size_t>(std::max(side, 0)) * std::max(side, 0), 0.0f);
    if (!grid.Reaches() || side < 1)
        return tensor;

    TurnedCut cut{grid,  side, fine, gridSide, cos, sin, std::vector<float>(static_cast<std::size_t>(side) * fine),
                  tensor};
    const float windowMiddle = static_cast<float>(side) / 2;
    for (int i = 0; i < side; ++i)
        for (int a = 0; a < fine; ++a)
            cut.Along[static_cast<std::size_t>(i) * fine + a] =
                (static_cast<float>(i) + (static_cast<float>(a) + 0.5f) / static_cast<float>(fine) - windowMiddle) *
                static_cast<float>(fine);
    // Each band cuts the grid rows that it reads, beside the others, and reads them while they are at hand: one
    // sharing out, not one for the grid and one for the points. Neighbouring bands cut some rows alike, the more the
    // further the window is turned and the thinner the bands: as many bands are made as a thread each, or fewer, so
    // that they cut at most half as many rows again as the grid holds. Where that leaves no more than half the threads
    // busy, as turned far, the grid is cut once, shared out, and then read.
    const int width = parallel ? std::clamp(parallel->Width(), 1, side) : 1;
    int bands = width;
    while (bands > 1 && 2 * cut.RowsCutInBands(bands) > 3 * static_cast<std::int64_t>(gridSide))
        --bands;
    if (width > 1 && 2 * bands <= width) {
        const auto whole =
            std::make_unique_for_overwrite<float[]>(static_cast<std::size_t>(gridSide) * cut.GridRowValues());
        ParallelFor(parallel, gridSide,
                    [&](int from, int to) { cut.CutGridRows(from, to - 1, whole.get(), gridSide - 1); });
        RunParts(parallel, width, [&](int band) {
            cut.Interpolate(cut.BandStart(band, width), cut.BandStart(band + 1, width), whole.get(), gridSide - 1);
        });
        return tensor;
    }
    RunParts(parallel, bands, [&](int band) {
        const int from = cut.BandStart(band, bands);
        const int to = cut.BandStart(band + 1, bands);
        const auto rows = cut.GridRowsOf(from, to);
        const auto held = std::make_unique_for_overwrite<float[]>(
            static_cast<std::size_t>(rows.second - rows.first + 1) * cut.GridRowValues());
        cut.CutGridRows(rows.first, rows.second, held.get(), rows.second);
        cut.Interpolate(from, to, held.get(), rows.second);
    });
    return tensor;
}

} // namespace quorvane
