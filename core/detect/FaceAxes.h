// The face's own axes and scale, from its pupils, along which a side is compared with its twin's mirror image.
#pragma once

#include "core/image/LandmarkLayout.h"
#include "core/image/Vec2.h"

#include <span>

namespace quorvane {

/// Across from the right pupil to the left one, and down, the perpendicular of that; and the pixels a millimetre of an
/// average face, whose pupils are `PupilDistanceMm` apart. Lengths so taken only scale a comparison with the face.
struct FaceAxes {
    static constexpr float PupilDistanceMm = 63;

    Vec2 Across, Down;
    float PixelsPerMm = 0;

    /// From the pupils of all 98 landmarks, which must be there.
    static FaceAxes Of(std::span<const Vec2> landmarks) {
        const Vec2 pupils = landmarks[LandmarkLayout::LeftPupil] - landmarks[LandmarkLayout::RightPupil];
        const Vec2 across = pupils.Normalized();
        return {across, Vec2(-across.Y, across.X), pupils.Magnitude() / PupilDistanceMm};
    }
};

} // namespace quorvane
