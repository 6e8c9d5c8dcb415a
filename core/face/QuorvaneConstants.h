// The fixed geometry of the two crops and the landmarks they rest on.
#pragma once

#include "core/image/LandmarkLayout.h"
#include "core/image/Rgba32.h"

namespace quorvane::QuorvaneConstants {

/// The side of both crops, in pixels.
inline constexpr int StyleganWidth = 1024;

// Where the pupils land in the aligned crop. Sides are the subject's: the right pupil is on the image's left.
inline constexpr int StyleganLeftPupilX = 640;
inline constexpr int StyleganLeftPupilY = 480;
inline constexpr int StyleganRightPupilX = 380;
inline constexpr int StyleganRightPupilY = 480;
inline constexpr int StyleganPupilDist = 260;

inline constexpr float StdPupilDistMm = 63;
/// The tilt threshold that never levels a photo.
inline constexpr float DefaultTiltThreshold = -1;

// The pupils and the count of the 98-point layout, as the crops name them.
inline constexpr int LmRightPupil = LandmarkLayout::RightPupil;
inline constexpr int LmLeftPupil = LandmarkLayout::LeftPupil;
inline constexpr int LmCount = LandmarkLayout::Count;

inline constexpr Rgba32 FillColorWhite{255, 255, 255, 255};
inline constexpr Rgba32 FillColorBlack{0, 0, 0, 255};

/// Millimetres per pixel of every profile crop.
inline constexpr float LateralPix2mm = 0.24f;

// The margins around the face in the profile crop, as fractions of its side.
inline constexpr float LateralPadTopRatio = 0.12f;
inline constexpr float LateralPadBottomRatio = 0.10f;
inline constexpr float LateralLeftMarginRatio = 0.20f;

} // namespace quorvane::QuorvaneConstants
