// The local extremes of a series.
#pragma once

#include <optional>
#include <span>
#include <vector>

/// Positions increase. A flat extreme is reported at its middle, the left one of two; the ends are never extremes.
namespace quorvane::PeakFinder {

struct Peaks {
    std::vector<int> Positions;
    std::vector<double> Heights;
};

/// The maxima of at least `heightThreshold`; of those closer together than `minDistance` only the highest stays.
Peaks FindPeaks(std::span<const double> x, std::optional<double> heightThreshold = {},
                std::optional<int> minDistance = {});

std::vector<int> FindMinimaIndices(std::span<const double> x);

} // namespace quorvane::PeakFinder
