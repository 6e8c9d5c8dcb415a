// Sets how the eyes' inner corners and the mouth's corners lie against their twins from the photo itself, where the
// landmark network pulls them together.
#pragma once

#include "core/detect/PatchCertainty.h"
#include "core/image/FaceImage.h"
#include "core/image/LandmarkLayout.h"
#include "core/image/Parallel.h"
#include "core/image/Vec2.h"

#include <span>
#include <vector>

/// The landmark network, trained on healthy faces, reads a drooping mouth corner short and drags the other corner
/// along with it; at the eyes' inner corners it reads less than a quarter of a corner's drop. Here each corner's
/// surroundings are compared with its twin's mirror image about the face's midline: the shift that best lays one onto
/// the other is how much lower one corner lies than the other, and how much further out. The twins then move towards
/// standing that far apart, about their mean place as the network found it, by as much as the photo's answer is surer
/// than the network's: on a large, sharp face nearly the whole way, on a small, blurred or noisy one less, smoothly,
/// and not at all where one side is hidden. Each photo or frame is read on its own. A photo and its mirror image get
/// mirrored answers; a symmetric face keeps its corners level. Stateless; any thread.
namespace quorvane::CornerEvidence {

/// Two landmarks that are each other's mirror image on a symmetric face: the face's right one and its left one.
struct Pair {
    int Right = 0;
    int Left = 0;
};

inline constexpr Pair InnerEyeCorners{LandmarkLayout::RightEyeInner, LandmarkLayout::LeftEyeInner};
inline constexpr Pair MouthCorners{LandmarkLayout::RightMouthCorner, LandmarkLayout::LeftMouthCorner};
/// Moved with the mouth's corners, whose surroundings they share.
inline constexpr Pair InnerMouthCorners{LandmarkLayout::RightInnerMouthCorner, LandmarkLayout::LeftInnerMouthCorner};

/// The shift of a pair found in the photo, in photo pixels, along the face's own axes.
struct Shift {
    /// Along the line from the right pupil to the left one: both twins move back by half of it, the right one outward
    /// and the left one inward, so that each sits on its surroundings as the other does on its own.
    float Across = 0;
    /// Along the face's downward axis (the perpendicular of that line): the right twin moves up by half of it and the
    /// left one down.
    float Down = 0;
    /// Whether the photo's evidence settled on one answer; when not, the landmarks are left as they are.
    bool Found = false;
    /// How well the photo knows the shift, along the same axes, in squared photo pixels; infinite where the two sides
    /// are no more alike than unrelated pictures.
    PatchCertainty::Matrix Variance;
};

/// `landmarks` are the 98 points in top-left pixels of `photo` (bottom-up rows).
[[nodiscard]] Shift Measure(const FaceImage& photo, std::span<const Vec2> landmarks, Pair twins);

/// The landmarks with the eyes' inner corners moved by Measure's shift for them, and both mouth corners, outer and
/// inner, by the mouth corners' shift, each shift weighed against the network's places by how well each is known; a
/// pair whose shift was not found stays, and fewer than 98 landmarks stay too.
/// The two pairs are measured side by side on `threads` where it lends one.
[[nodiscard]] std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks,
                                       Parallel* threads = nullptr);

} // namespace quorvane::CornerEvidence
