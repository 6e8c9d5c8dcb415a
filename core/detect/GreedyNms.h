// Non-maximum suppression of overlapping boxes.
#pragma once

#include "core/image/Vec2.h"

#include <span>
#include <vector>

namespace quorvane {

struct ScoredBox {
    Vec2 Min;
    Vec2 Max;
    float Score = 0;
};

/// The indices of the boxes that no better kept box overlaps by an intersection over union above `iouThresh`, best
/// first. Of equal scores the earlier box is the better; a NaN score is the worst.
std::vector<int> GreedyNms(std::span<const ScoredBox> boxes, float iouThresh);

} // namespace quorvane
