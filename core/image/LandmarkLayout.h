// The 98-point face layout that the landmark network answers in and every measure reads: the one place that numbers
// its points.
#pragma once

#include <cstddef>
#include <span>

namespace quorvane::LandmarkLayout {

/// The points First..Last, both included.
struct Range {
    int First;
    int Last;

    [[nodiscard]] constexpr int Size() const { return Last - First + 1; }
    [[nodiscard]] constexpr bool Contains(int index) const { return index >= First && index <= Last; }
};

inline constexpr int Count = 98;

// Sides are the subject's own: the right eye, corner and pupil are on the image's left in an unmirrored photo.
/// From the right ear round the chin to the left.
inline constexpr Range Outline{0, 32};
inline constexpr Range RightBrow{33, 41};
inline constexpr Range LeftBrow{42, 50};
inline constexpr Range Nose{51, 59};
/// Down the nose from its root to its tip.
inline constexpr Range NoseRidge{51, 54};
inline constexpr Range RightEye{60, 67};
inline constexpr Range LeftEye{68, 75};
/// Both lips' outlines, the outer and then the inner.
inline constexpr Range Mouth{76, 95};
inline constexpr Range OuterLips{76, 87};
inline constexpr Range InnerLips{88, 95};

// Where the jaw line meets the cheeks, high and low.
inline constexpr int RightJawHigh = 2;
inline constexpr int RightJawLow = 3;
inline constexpr int RightCheek = 6;
inline constexpr int RightLowerCheek = 8;
inline constexpr int RightChin = 14;
inline constexpr int ChinBottom = 16;
inline constexpr int LeftCheek = 26;
inline constexpr int LeftJawHigh = 30;
inline constexpr int RightMidBrow = 35;
inline constexpr int LeftMidBrow = 44;
inline constexpr int NoseRoot = 51;
inline constexpr int NoseTip = 54;
inline constexpr int RightNoseWing = 55;
inline constexpr int RightNostril = 56;
inline constexpr int NoseBase = 57;
inline constexpr int LeftNostril = 58;
inline constexpr int LeftNoseWing = 59;
inline constexpr int RightEyeOuter = 60;
inline constexpr int RightUpperLid = 62;
inline constexpr int RightEyeInner = 64;
inline constexpr int RightLowerLid = 66;
inline constexpr int LeftEyeInner = 68;
inline constexpr int LeftUpperLid = 70;
inline constexpr int LeftEyeOuter = 72;
inline constexpr int LeftLowerLid = 74;
inline constexpr int RightMouthCorner = 76;
inline constexpr int UpperLipMiddle = 79;
inline constexpr int LeftMouthCorner = 82;
inline constexpr int LowerLipMiddle = 85;
inline constexpr int RightInnerMouthCorner = 88;
inline constexpr int UpperInnerLipMiddle = 90;
inline constexpr int LeftInnerMouthCorner = 92;
inline constexpr int RightPupil = 96;
inline constexpr int LeftPupil = 97;

static_assert(Outline.Last + 1 == RightBrow.First && RightBrow.Last + 1 == LeftBrow.First);
static_assert(LeftBrow.Last + 1 == Nose.First && Nose.Last + 1 == RightEye.First);
static_assert(RightEye.First == RightEyeOuter && LeftEye.First == LeftEyeInner && RightEye.Last + 1 == LeftEye.First);
static_assert(LeftEye.Last + 1 == Mouth.First && OuterLips.First == RightMouthCorner);
static_assert(InnerLips.First == RightInnerMouthCorner && InnerLips.Last + 1 == RightPupil);
static_assert(NoseRidge.First == NoseRoot && NoseRidge.Last == NoseTip && LeftPupil + 1 == Count);

/// The points of `range` among all of a face's, which must be there.
template <class Points>
[[nodiscard]] constexpr auto Slice(const Points& points, Range range) {
    return std::span(points).subspan(static_cast<std::size_t>(range.First), static_cast<std::size_t>(range.Size()));
}

} // namespace quorvane::LandmarkLayout
