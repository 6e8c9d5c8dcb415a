// Fills the planes of a tensor, from pixels one for one or averaged over a window's footprints.
#include "core/detect/ImageTensor.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace quorvane {

namespace {

/// The source pixels that one window position along an axis averages, and how much each counts.
struct Footprint {
    int First = 0;
    std::vector<float> Weights;
};

/// Window position i covers [i - 0.5, i + 0.5], which is [c - h, c + h] of the source with c = (i - offset) / scale;
/// source pixel j covers [j - 0.5, j + 0.5]. Pixels outside the source are left out, which makes them black.
std::vector<Footprint> Footprints(int count, float scale, float offset, int sourceSize) {
    std::vector<Footprint> footprints(count);
    const double half = std::max(0.5 / scale, 0.5);
    for (int i = 0; i < count; ++i) {
        const double centre = (i - static_cast<double>(offset)) / scale;
        const double low = centre - half, high = centre + half;
        const int first = std::max(static_cast<int>(std::floor(low + 0.5)), 0);
        const int last = std::min(static_cast<int>(std::ceil(high - 0.5)), sourceSize - 1);
        footprints[i].First = first;
        for (int j = first; j <= last; ++j) {
            const double covered = std::min(high, j + 0.5) - std::max(low, j - 0.5);
            footprints[i].Weights.push_back(static_cast<float>(std::max(covered, 0.0) / (2 * half)));
        }
    }
    return footprints;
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

std::vector<float> AreaWindowTensor(const FaceImage& photo, float scale, Vec2 offset, int side) {
    const std::size_t planeSize = static_cast<std::size_t>(side) * side;
    std::vector<float> tensor(3 * planeSize, 0.0f);
    if (!photo.IsValid() || !(scale > 0) || side < 1)
        return tensor;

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
        return tensor;

    std::vector<std::array<float, 3>> blended(lastColumn - firstColumn + 1);
    for (int windowRow = 0; windowRow < side; ++windowRow) {
        const Footprint& row = rows[windowRow];
        if (row.Weights.empty())
            continue;
        std::ranges::fill(blended, std::array<float, 3>{});
        for (std::size_t k = 0; k < row.Weights.size(); ++k) {
            const float weight = row.Weights[k];
            const std::span<const Rgba32> pixels = photo.Row(row.First + static_cast<int>(k));
            for (int x = firstColumn; x <= lastColumn; ++x) {
                std::array<float, 3>& sum = blended[x - firstColumn];
                sum[0] += weight * pixels[x].R;
                sum[1] += weight * pixels[x].G;
                sum[2] += weight * pixels[x].B;
            }
        }
        // The tensor's rows run from the top.
        const std::size_t rowStart = static_cast<std::size_t>(side - 1 - windowRow) * side;
        for (int windowColumn = 0; windowColumn < side; ++windowColumn) {
            const Footprint& column = columns[windowColumn];
            std::array<float, 3> sum{};
            for (std::size_t k = 0; k < column.Weights.size(); ++k) {
                const std::array<float, 3>& value = blended[column.First + k - firstColumn];
                for (int channel = 0; channel < 3; ++channel)
                    sum[channel] += column.Weights[k] * value[channel];
            }
            for (int channel = 0; channel < 3; ++channel)
                tensor[channel * planeSize + rowStart + windowColumn] = sum[channel] / 255;
        }
    }
    return tensor;
}

} // namespace quorvane
