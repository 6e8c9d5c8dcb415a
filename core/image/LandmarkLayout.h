// The 98-point face layout that the landmark network answers in and every measure reads: the one place that numbers
// its points.
#pragma once

namespace quorvane::LandmarkLayout {

/// The points First..Last, both included.
struct Range {
    int First;
    int Last;

    [[nodiscard]] constexpr int Size() const { return Last - First + 1; }
};

inline constexpr int Count = 98;

// Sides are the subject's own: the right eye, corner and pupil are on the image's left in an unmirrored photo.
inline constexpr Range Outline{0, 32};
inline constexpr Range RightEye{60, 67};
inline constexpr Range LeftEye{68, 75};
inline constexpr Range OuterLips{76, 87};
inline constexpr Range InnerLips{88, 95};

inline constexpr int RightNoseWing = 55;
inline constexpr int RightNostril = 56;
inline constexpr int LeftNostril = 58;
inline constexpr int LeftNoseWing = 59;
inline constexpr int RightEyeOuter = 60;
inline constexpr int RightEyeInner = 64;
inline constexpr int RightLowerLid = 66;
inline constexpr int LeftEyeInner = 68;
inline constexpr int LeftEyeOuter = 72;
inline constexpr int LeftLowerLid = 74;
inline constexpr int RightMouthCorner = 76;
inline constexpr int LeftMouthCorner = 82;
inline constexpr int LowerLipMiddle = 85;
inline constexpr int RightInnerMouthCorner = 88;
inline constexpr int LeftInnerMouthCorner = 92;
inline constexpr int RightPupil = 96;
inline constexpr int LeftPupil = 97;

static_assert(RightEye.First == RightEyeOuter && LeftEye.First == LeftEyeInner);
static_assert(OuterLips.First == RightMouthCorner && LeftPupil + 1 == Count);

} // namespace quorvane::LandmarkLayout
