// Cuts an unturned window's rows: the photo's rows blended down each window row, then its columns summed across.
#include "core/detect/AreaCut.h"

#include "core/image/WideVectors.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>

namespace quorvane {

namespace {

constexpr int Channels = AreaCut::Channels;
static_assert(sizeof(Rgba32) == Channels);

/// A pixel's four channels, and two pixels' side by side. Each lane is rounded as a float of its own would be, so
/// working on all of them at once gives the bits of working on each in turn.
using Lanes = float __attribute__((vector_size(Channels * sizeof(float))));
using PairLanes = float __attribute__((vector_size(2 * Channels * sizeof(float))));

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

/// Window pixel c of a row is the sum over its `taps` of weight times blended pixel, from nought, in tap order,
/// divided by 255. Two neighbouring columns are summed in one vector, each in its own half: the same operations in
/// the same order as each alone.
QUORVANE_WIDE_VECTORS void SumColumns(const float* blended, const int* first, const float* pairWeights, int taps,
                                      int count, float* pixels) {
    int column = 0;
    for (; column + 1 < count; column += 2) {
        const float* left = blended + first[column];
        const float* right = blended + first[column + 1];
        const float* weights = pairWeights + static_cast<std::size_t>(column) * taps * Channels;
        PairLanes sum{};
        for (int k = 0; k < taps; ++k) {
            Lanes leftValues, rightValues;
            std::memcpy(&leftValues, left + k * Channels, sizeof leftValues);
            std::memcpy(&rightValues, right + k * Channels, sizeof rightValues);
            PairLanes weight;
            std::memcpy(&weight, weights + k * 2 * Channels, sizeof weight);
            sum += weight * __builtin_shufflevector(leftValues, rightValues, 0, 1, 2, 3, 4, 5, 6, 7);
        }
        sum /= 255;
        std::memcpy(pixels + column * Channels, &sum, sizeof sum);
    }
    if (column < count) {
        const float* values = blended + first[column];
        const float* weights = pairWeights + static_cast<std::size_t>(column) * taps * Channels;
        Lanes sum{};
        for (int k = 0; k < taps; ++k) {
            Lanes value;
            std::memcpy(&value, values + k * Channels, sizeof value);
            sum += weights[k * 2 * Channels] * value;
        }
        sum /= 255;
        std::memcpy(pixels + column * Channels, &sum, sizeof sum);
    }
}

} // namespace

/// Window position i stands for source position c = (i - offset) / scale and covers [c - half, c + half], its
/// footprint, at least one source pixel wide. Each source pixel j, which covers [j - 0.5, j + 0.5], counts with the
/// share of the footprint that it covers. Shrinking, that is the mean of the photo under the window pixel, which does
/// not alias and moves smoothly with the window; magnifying, it interpolates linearly between the nearest two pixels.
/// Pixels outside the source are left out, which makes them black.
AreaCut::Footprints AreaCut::FootprintsOf(int count, float scale, float offset, int sourceSize) {
    Footprints footprints{std::vector<int>(count), std::vector<int>(count), 0, {}};
    const double half = std::max(0.5 / scale, 0.5);
    const auto centreOf = [&](int i) { return (i - static_cast<double>(offset)) / scale; };
    for (int i = 0; i < count; ++i) {
        const double centre = centreOf(i);
        const int first = std::max(static_cast<int>(std::floor(centre - half + 0.5)), 0);
        const int last = std::min(static_cast<int>(std::ceil(centre + half - 0.5)), sourceSize - 1);
        footprints.First[i] = first;
        footprints.Taps[i] = std::max(last - first + 1, 0);
        footprints.Stride = std::max(footprints.Stride, footprints.Taps[i]);
    }
    footprints.Weights.assign(static_cast<std::size_t>(count) * footprints.Stride, 0.0f);
    for (int i = 0; i < count; ++i) {
        const double centre = centreOf(i);
        float* weights = footprints.Weights.data() + static_cast<std::size_t>(i) * footprints.Stride;
        for (int k = 0; k < footprints.Taps[i]; ++k) {
            const int j = footprints.First[i] + k;
            const double from = std::clamp(j - 0.5 - centre, -half, half);
            const double to = std::clamp(j + 0.5 - centre, -half, half);
            weights[k] = static_cast<float>((to - from) / (2 * half));
        }
    }
    return footprints;
}

AreaCut::AreaCut(const FaceImage& photo, float scale, Vec2 offset, int side) : _photo(photo), _side(side) {
    if (!photo.IsValid() || !(scale > 0) || side < 1)
        return;
    const Footprints columns = FootprintsOf(side, scale, offset.X, photo.Width());
    _rows = FootprintsOf(side, scale, offset.Y, photo.Height());
    int lastColumn = -1;
    _firstColumn = photo.Width();
    for (int c = 0; c < side; ++c) {
        if (columns.Taps[c] == 0)
            continue;
        _firstColumn = std::min(_firstColumn, columns.First[c]);
        lastColumn = std::max(lastColumn, columns.First[c] + columns.Taps[c] - 1);
    }
    if (lastColumn < _firstColumn)
        return;
    _span = lastColumn - _firstColumn + 1;
    _taps = columns.Stride;

    // A column that reads no photo pixel sums noughts from the row's start: it is black, as with no terms.
    _columnFirst.assign(side, 0);
    _pairWeights.assign(static_cast<std::size_t>(side + 1) * _taps * Channels, 0.0f);
    for (int c = 0; c < side; ++c) {
        if (columns.Taps[c] == 0)
            continue;
        _columnFirst[c] = (columns.First[c] - _firstColumn) * Channels;
        float* weights = _pairWeights.data() + static_cast<std::size_t>(c / 2) * 2 * _taps * Channels;
        for (int k = 0; k < columns.Taps[c]; ++k)
            std::fill_n(weights + k * 2 * Channels + (c % 2) * Channels, Channels,
                        columns.Weights[static_cast<std::size_t>(c) * columns.Stride + k]);
    }
}

bool AreaCut::CutRow(int row, float* pixels, Scratch& scratch) const {
    if (_span == 0 || _rows.Taps[row] == 0)
        return false;
    const int taps = _rows.Taps[row];
    scratch.PhotoRows.clear();
    for (int k = 0; k < taps; ++k)
        scratch.PhotoRows.push_back(
            reinterpret_cast<const std::uint8_t*>(_photo.Row(_rows.First[row] + k).subspan(_firstColumn).data()));
    // Room for the padded taps past the last column: whatever finite values they hold count nought.
    scratch.Blended.resize(static_cast<std::size_t>(_span + _taps) * Channels);
    BlendRows(scratch.PhotoRows, std::span(_rows.Weights).subspan(static_cast<std::size_t>(row) * _rows.Stride, taps),
              scratch.Blended.data(), _span * Channels);
    SumColumns(scratch.Blended.data(), _columnFirst.data(), _pairWeights.data(), _taps, _side, pixels);
    return true;
}

} // namespace quorvane
