// Finds and thins out the local extremes of a series.
#include "core/lateral/PeakFinder.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <utility>

namespace quorvane::PeakFinder {
namespace {

std::vector<int> LocalMaxima(std::span<const double> x) {
    const int last = static_cast<int>(x.size()) - 1;
    std::vector<int> peaks;
    for (int i = 1; i < last; ++i) {
        if (!(x[i - 1] < x[i]))
            continue;
        int afterTop = i + 1;
        while (afterTop < last && x[afterTop] == x[i])
            ++afterTop;
        if (x[afterTop] < x[i]) {
            peaks.push_back((i + afterTop - 1) / 2);
            i = afterTop;
        }
    }
    return peaks;
}

std::vector<int> SelectByPriority(std::vector<int> peaks, std::span<const double> x, int distance) {
    std::ranges::stable_sort(peaks, std::greater(), [x](int peak) { return x[peak]; });
    std::vector<int> kept;
    for (const int peak : peaks)
        if (std::ranges::none_of(kept, [=](int higher) { return std::abs(peak - higher) < distance; }))
            kept.push_back(peak);
    std::ranges::sort(kept);
    return kept;
}

} // namespace

Peaks FindPeaks(std::span<const double> x, std::optional<double> heightThreshold, std::optional<int> minDistance) {
    Peaks peaks{LocalMaxima(x)};
    if (heightThreshold)
        std::erase_if(peaks.Positions, [&](int peak) { return !(x[peak] >= *heightThreshold); });
    if (minDistance)
        peaks.Positions = SelectByPriority(std::move(peaks.Positions), x, *minDistance);
    for (const int peak : peaks.Positions)
        peaks.Heights.push_back(x[peak]);
    return peaks;
}

std::vector<int> FindMinimaIndices(std::span<const double> x) {
    std::vector<double> negated(x.size());
    std::ranges::transform(x, negated.begin(), std::negate());
    return LocalMaxima(negated);
}

} // namespace quorvane::PeakFinder
