// The millimetre scale of a frontal face, which follows from the distance between its pupils.
#pragma once

#include "core/face/QuorvaneConfig.h"
#include "core/face/QuorvaneConstants.h"
#include "core/image/Vec2.h"

#include <cmath>
#include <span>

namespace quorvane {

/// In pixels; 0 when landmarks are missing.
inline float ComputePupillaryDistance(std::span<const Vec2> landmarks) {
    using namespace QuorvaneConstants;
    return landmarks.size() < LmCount ? 0 : Vec2::Distance(landmarks[LmRightPupil], landmarks[LmLeftPupil]);
}

/// Millimetres per pixel; NaN unless the distance is above 0.
inline float Pix2mmFromPupillaryDistance(float pixels) {
    return pixels > 0 ? QuorvaneConfig::PupilDistMm / pixels : NAN;
}

} // namespace quorvane
