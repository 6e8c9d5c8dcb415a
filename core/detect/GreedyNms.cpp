// Non-maximum suppression of overlapping boxes.
#include "core/detect/GreedyNms.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace quorvane {
namespace {

// Corners that are the wrong way round give 0, not a negative product, so IntersectionOverUnion
// can pass the crossed corners of disjoint boxes.
float Area(Vec2 min, Vec2 max) {
    return std::max(0.0f, max.X - min.X) * std::max(0.0f, max.Y - min.Y);
}

float IntersectionOverUnion(const ScoredBox& a, const ScoredBox& b) {
    const float intersection = Area({std::max(a.Min.X, b.Min.X), std::max(a.Min.Y, b.Min.Y)},
                                    {std::min(a.Max.X, b.Max.X), std::min(a.Max.Y, b.Max.Y)});
    // Two 2 x 2 boxes shifted by 1 across share 2 of 4 + 4 - 2 = 6, about 0.33. The tiny term
    // makes two empty boxes give 0 instead of 0 / 0.
    return intersection / (Area(a.Min, a.Max) + Area(b.Min, b.Max) - intersection + 1e-9f);
}

} // namespace

std::vector<int> GreedyNms(std::span<const ScoredBox> boxes, float iouThresh) {
    std::vector<int> order(boxes.size());
    std::iota(order.begin(), order.end(), 0);
    // A raw NaN would break the strict ordering that the sort needs, so it is ranked as minus
    // infinity.
    std::ranges::stable_sort(order, std::greater(),
                             [&](int i) { return std::isnan(boxes[i].Score) ? -HUGE_VALF : boxes[i].Score; });

    std::vector<int> kept;
    for (const int candidate : order) {
        const auto suppresses = [&](int better) {
            return IntersectionOverUnion(boxes[better], boxes[candidate]) > iouThresh;
        };
        // Tested against kept boxes alone, so a dropped box suppresses nothing.
        if (std::ranges::none_of(kept, suppresses))
            kept.push_back(candidate);
    }
    return kept;
}

} // namespace quorvane
