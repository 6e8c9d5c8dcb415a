// Sets how high each pupil lies against its twin on the other side from the photo itself, where the landmark network
// reads a pupil that has moved with its brow short.
#pragma once

#include "core/detect/TwinComparison.h"
#include "core/image/LandmarkLayout.h"

#include <array>

/// The pupils are the line that the brows and the lids are levelled on, and the network reads an eye that a fallen brow
/// has pulled down at about 0.87 of its move, so that the brow on that side reads as fallen further than it has. Each
/// pupil's height is read here against its twin's mirror image, as TwinComparison reads it, before every other step,
/// which is then levelled on it. Stateless; any thread.
namespace quorvane::PupilEvidence {

inline constexpr std::array<TwinComparison::Pair, 1> Pairs{{{LandmarkLayout::RightPupil, LandmarkLayout::LeftPupil}}};

// The pupil's lower edge and the iris below it, which the upper lid never covers until it falls past the pupil's
// middle: surroundings centred under the pupil that reach neither to the upper lid, 2 to 4 mm above its middle, nor to
// the lower one, so that a lid that droops on one side does not drag its pupil. The lights' reflections in the eye are
// taken out, as for the lids, by a square slid in half pixels: of whole pixels, it left the pupils' heights, and every
// height that is levelled on them, following the pixels' grid when the photo moved by part of a pixel. The pupil is
// broad, so its samples may lie as far apart as a brow's.
inline constexpr TwinComparison::Setting Pupils{.BelowMm = 1.5f,
                                                .ReachAcrossMm = 3.0f,
                                                .ReachDownMm = 1.5f,
                                                .SigmaAcrossMm = 2.0f,
                                                .SigmaDownMm = 1.0f,
                                                .SpacingMm = 0.5f,
                                                .HighlightMm = 1.5f,
                                                .HighlightBetweenPixels = true,
                                                .MostShiftMm = 3.0f,
                                                .NetworkSpreadMm = 0.5f,
                                                .LeastLikeness = 0.65f,
                                                .FullLikeness = 0.75f};

/// `landmarks` are the 98 points in top-left pixels of `photo`.
[[nodiscard]] std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks,
                                       Parallel* threads = nullptr);

} // namespace quorvane::PupilEvidence
