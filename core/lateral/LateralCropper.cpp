// Places and cuts the profile crop.
#include "core/lateral/LateralCropper.h"

#include "core/face/QuorvaneConstants.h"
#include "core/image/ImageUtils.h"
#include "core/image/MathHelpers.h"

#include <algorithm>

namespace quorvane::LateralCropper {
namespace {

using namespace MathHelpers;
using namespace QuorvaneConstants;

// Scales and places a square crop so that the face sits behind fixed margins. The landmarks give
// the face's bounds, the bounds and the photo's size give one scale, and both are then rounded to
// scaled pixels from which the crop's origin follows. Photo and landmarks go through the same
// scale and origin, which keeps them aligned.
constexpr int Side = StyleganWidth;
constexpr int TopMargin = RoundToInt(Side * LateralPadTopRatio);
constexpr int BottomMargin = RoundToInt(Side * LateralPadBottomRatio);
constexpr int LeftMargin = RoundToInt(Side * LateralLeftMarginRatio);

/// In whole top-left pixels.
struct FaceBounds {
    // The smallest x, which is the foremost point of a face that looks left.
    int Front = 0;
    int Top = 0;
    int Bottom = 0;
};

FaceBounds BoundsOf(std::span<const Vec2> landmarks) {
    // Starts inside out so that the first landmark replaces all three values. With no landmarks
    // they would stay that way, which is why Crop handles that case itself.
    FaceBounds bounds{IntLimit, IntLimit, -IntLimit};
    for (const Vec2 landmark : landmarks) {
        bounds.Front = Min(bounds.Front, TruncToInt(landmark.X));
        bounds.Top = Min(bounds.Top, TruncToInt(landmark.Y));
        bounds.Bottom = Max(bounds.Bottom, TruncToInt(landmark.Y));
    }
    return bounds;
}

// The smaller scale wins. For a 2048 x 2048 photo covering gives 0.5; if the margins left 800
// pixels, a face 2000 high would give 0.4, and the photo would no longer fill the crop. The lower
// bounds avoid a division by zero for a flat face and keep the scale positive.
float ChooseScale(const ImageUtils::PaddedImage& photo, const FaceBounds& face) {
    const float covering = Side / static_cast<float>(Min(photo.Width(), photo.Height()));
    const float fitting = (Side - TopMargin - BottomMargin) / static_cast<float>(Max(1, face.Bottom - face.Top));
    return std::min(covering, Max(Epsilon, fitting));
}

/// Keeps the crop on the scaled photo, along an axis on which that is large enough.
int KeepOnPhoto(int cropStart, int scaledSize) {
    // The size test must come first, as std::clamp needs its upper bound to be no less than its
    // lower one.
    return scaledSize < Side ? cropStart : std::clamp(cropStart, 0, scaledSize - Side);
}

// The larger start puts the crop lower, which favours the bottom margin. Staying on the photo
// comes last, so a face near the photo's edge loses margin and gains no white border.
int CropTop(int scaledFaceTop, int scaledFaceBottom, int scaledHeight) {
    const int byTopMargin = scaledFaceTop - TopMargin;
    const int byBottomMargin = scaledFaceBottom + BottomMargin - Side;
    return scaledHeight < Side ? byTopMargin : KeepOnPhoto(Max(byTopMargin, byBottomMargin), scaledHeight);
}

} // namespace

Result Crop(const ImageUtils::PaddedImage& photo, std::span<const Vec2> landmarks) {
    const FaceBounds face = landmarks.empty() ? FaceBounds{0, 0, photo.Height() - 1} : BoundsOf(landmarks);
    const float scale = ChooseScale(photo, face);
    const auto scaled = [scale](int pixels) { return RoundToInt(scale * static_cast<float>(pixels)); };

    const Vec2i scaledSize(Max(1, scaled(photo.Width())), Max(1, scaled(photo.Height())));
    // Centring a scaled width of 1536 starts at 256; a width below the crop's gives a negative
    // start and so white on both sides.
    const int left = landmarks.empty() ? (scaledSize.X - Side) / 2 : scaled(face.Front) - LeftMargin;
    const Vec2i origin(KeepOnPhoto(left, scaledSize.X), CropTop(scaled(face.Top), scaled(face.Bottom), scaledSize.Y));
    return {ImageUtils::ResizeAndClip(photo, scaledSize, {origin.X, origin.Y, Side, Side}, FillColorWhite),
            ImageUtils::ScaleCropPoints(landmarks, origin, scale)};
}

} // namespace quorvane::LateralCropper
