// Sets the mouth corners' difference in height from the photo itself, where the landmark network pulls them together.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"

#include <span>
#include <vector>

/// The landmark network, trained on healthy faces, reads a drooping corner short and drags the other corner along with
/// it. Here each corner's surroundings are compared with the other's mirror image about the face's midline: the
/// shift that best lays one onto the other is how much lower one corner lies than the other, and how much further out.
/// The corners then stand that far apart, about their mean place as the network found it. A photo and its mirror image
/// get mirrored answers; a symmetric face keeps its corners level. Stateless; any thread.
namespace quorvane::MouthCornerEvidence {

/// The shift of the corners found in the photo, in photo pixels, along the face's own axes.
struct Shift {
    /// Along the line from the right pupil to the left one: both corners move back by half of it, the right corner
    /// outward and the left one inward, so that each sits on its surroundings as the other does on its own.
    float Across = 0;
    /// Along the face's downward axis (the perpendicular of that line): the right corner moves up by half of it and
    /// the left corner down.
    float Down = 0;
    /// Whether the photo's evidence settled on one answer; when not, the landmarks are left as they are.
    bool Found = false;
};

/// `landmarks` are the 98 points in top-left pixels of `photo` (bottom-up rows).
[[nodiscard]] Shift Measure(const FaceImage& photo, std::span<const Vec2> landmarks);

/// The landmarks with both mouth corners, outer and inner, moved by Measure's shift, or unchanged when it found none
/// or there are fewer than 98.
[[nodiscard]] std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks);

} // namespace quorvane::MouthCornerEvidence
