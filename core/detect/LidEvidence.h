// Sets how high each upper lid lies against its twin on the other side from the photo itself, where the landmark
// network holds a lid to the curve of a healthy one.
#pragma once

#include "core/detect/TwinComparison.h"
#include "core/image/LandmarkLayout.h"

#include <array>

/// The network reads an upper lid lowered or raised on one side at a third to a half of its move, and it does so as
/// much when the other lid moves with it: it keeps a lid's usual curve and sees the eye at a fraction of the photo's
/// resolution. The middle of each upper lid is read here against its twin's mirror image, as TwinComparison reads
/// it. The lids' other points stay the network's: the lower lids it reads in full, and a point on a lid's slope slides
/// along it, so that its height against its twin's would tell as much of where along the lid each was placed as of
/// the lid. Stateless; any thread.
namespace quorvane::LidEvidence {

inline constexpr std::array<TwinComparison::Pair, 1> Pairs{
    {{LandmarkLayout::RightUpperLid, LandmarkLayout::LeftUpperLid}}};

// A lid's edge is sharp and its curve short: the surroundings reach little across, to follow a lid that sags in one
// place, and down far enough to hold the fold above the lid and the eye below it. A lid moves by a few millimetres at
// the most. The eye below the lid holds the lights' reflections, a millimetre or less across, which lie where the
// lights are and not where the face is: they are taken out, or a lid beside them matches its twin poorly. So, on
// studio fronts as they are and with a lid moved, the lids' middles correlate at 0.95 for most and 0.77 for one in
// twenty; a picture of no face whose sides share only a gradient at 0.58, an eye beside one hidden under something
// else at 0.49. A network that reads a lid's move at a third to a half of it is out by more than half a millimetre.
// The reflections are taken out over whole pixels, not slid in half pixels as for the pupils: so, a front's eye area
// difference and its mirror image's came further apart.
inline constexpr TwinComparison::Setting Lids{.ReachAcrossMm = 1.5f,
                                              .ReachDownMm = 2.0f,
                                              .SigmaAcrossMm = 1.0f,
                                              .SigmaDownMm = 1.2f,
                                              .SpacingMm = 0.25f,
                                              .HighlightMm = 1.5f,
                                              .MostShiftMm = 3.0f,
                                              .NetworkSpreadMm = 0.6f,
                                              .LeastLikeness = 0.65f,
                                              .FullLikeness = 0.75f};

/// `landmarks` are the 98 points in top-left pixels of `photo`.
[[nodiscard]] std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks,
                                       Parallel* threads = nullptr);

} // namespace quorvane::LidEvidence
