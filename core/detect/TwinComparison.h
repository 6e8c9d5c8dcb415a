// How much lower one point of a face lies than its twin on the other side, read from the photo at its own resolution,
// and how surely the photo tells it.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Parallel.h"
#include "core/image/Vec2.h"

#include <span>
#include <vector>

/// A point's surroundings are laid onto its twin's mirror image about the face's midline, along the face's downward
/// axis alone: the shift that lays them best is how much lower one point lies than the other. Where a feature's edge
/// runs across the face, as a lid's or a brow's does, a point slides freely along it, so only its height is read.
/// Every shift of a range is tried, so that no comparison loses its way, and the best is then found between them. The
/// answer is weighed against the landmark network's by how well each is known: the comparison's own spread, from its
/// residual and the sharpness of its minimum over the pixels that it truly reads, against a spread of the network's
/// that is set for each feature. A small, blurred or noisy face, or one whose sides do not look alike, so moves its
/// points the less, smoothly. Swapping the sides (mirroring the photo) gives exactly the opposite shift. Stateless;
/// any thread.
namespace quorvane::TwinComparison {

/// Two landmarks that are each other's mirror image on a symmetric face: the face's right one and its left one.
struct Pair {
    int Right = 0;
    int Left = 0;
};

/// How a feature's points are compared. Lengths are in millimetres of an average face, taken from the pupils'
/// distance.
struct Setting {
    /// The compared surroundings are centred this far below the point, and reach this far from their centre across
    /// the face and down it, weighed by a bell of these widths.
    float BelowMm = 0;
    float ReachAcrossMm = 0;
    float ReachDownMm = 0;
    float SigmaAcrossMm = 0;
    float SigmaDownMm = 0;
    /// Between samples, and between the shifts that are tried; the photo is averaged over about a sample's cell where
    /// its pixels are finer.
    float SpacingMm = 0;
    /// Bright spots narrower than this are taken out of the photo's brightness before it is compared, as the lights'
    /// reflections in an eye: they lie where the lights are, not where the face is, so they are no mirror image of
    /// each other. None where 0.
    float HighlightMm = 0;
    /// Whether the square that takes them out is slid in half pixels, so that what is left of a bright spot follows a
    /// shift of the photo by part of a pixel smoothly, where a whole pixel's square follows the pixels' grid.
    bool HighlightBetweenPixels = false;
    /// Shifts up to this size are tried.
    float MostShiftMm = 0;
    /// How far the network's height of one point against its twin's is known, as a standard deviation.
    float NetworkSpreadMm = 0;
    /// The correlation of a point's surroundings with its twin's mirror image, where they lie best, from which the
    /// photo's answer is taken at all, and from which it is taken in full; between them its share grows smoothly.
    float LeastLikeness = 0;
    float FullLikeness = 1;
};

/// A shift that the photo shows and how well it is known, both in photo pixels along the face's downward axis.
struct Reading {
    /// The right point moves up by half of it and the left one down, so that each sits on its surroundings as the
    /// other does on its own.
    float Shift = 0;
    /// Its standard deviation; infinite where the photo tells nothing.
    float Spread = 0;
    /// The share of Shift that the points take, from weighing it against the network's place.
    float Weight = 0;
};

/// `landmarks` are the 98 points in top-left pixels of `photo`. A pair whose points or pupils lie outside the photo
/// reads nothing (weight 0).
[[nodiscard]] Reading Measure(const FaceImage& photo, std::span<const Vec2> landmarks, Pair twins,
                              const Setting& setting);

/// The landmarks with each pair moved by its reading, every pair read from the landmarks as given; fewer than 98
/// landmarks stay as they are. The pairs are read side by side on `threads` where it lends some.
[[nodiscard]] std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks, std::span<const Pair> pairs,
                                       const Setting& setting, Parallel* threads = nullptr);

/// Moves the pair by the weighed share of a reading along the face's downward axis.
void Apply(std::vector<Vec2>& landmarks, Pair twins, const Reading& reading);

} // namespace quorvane::TwinComparison
