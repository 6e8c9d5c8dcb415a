// Sets how high each brow lies against its twin on the other side from the photo itself, where the landmark network
// reads a fallen brow short.
#pragma once

#include "core/detect/TwinComparison.h"

#include <array>

/// Each brow point's height is read against its twin's mirror image, as TwinComparison reads it, each pair on its
/// own, so that a brow that falls more at its tail than at its head keeps that shape. Stateless; any thread.
namespace quorvane::BrowEvidence {

/// Along the right brow's upper edge from its tail inward and back along its lower edge, mirrored on the left.
inline constexpr std::array<TwinComparison::Pair, 9> Pairs{
    {{33, 46}, {34, 45}, {35, 44}, {36, 43}, {37, 42}, {38, 50}, {39, 49}, {40, 48}, {41, 47}}};

// A brow is a broad band with a soft edge: the surroundings reach across and down far enough to hold its edge and
// some skin on either side, and a brow may fall by several millimetres. Brows are broad and alike: on studio fronts,
// as they are and with a brow moved, their middles correlate at 0.96 for most and 0.75 at the least, their tails at
// 0.8 for most; a picture of no face whose sides share only a gradient reaches 0.57 about them.
inline constexpr TwinComparison::Setting Brows{.ReachAcrossMm = 3.0f,
                                               .ReachDownMm = 4.0f,
                                               .SigmaAcrossMm = 2.0f,
                                               .SigmaDownMm = 2.5f,
                                               .SpacingMm = 0.5f,
                                               .MostShiftMm = 5.0f,
                                               .NetworkSpreadMm = 0.6f,
                                               .LeastLikeness = 0.6f,
                                               .FullLikeness = 0.75f};

/// `landmarks` are the 98 points in top-left pixels of `photo`.
[[nodiscard]] std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks,
                                       Parallel* threads = nullptr);

} // namespace quorvane::BrowEvidence
