// Flipping, resampling and clipping of images, and the matching moves of points.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Parallel.h"
#include "core/image/Vec2.h"

#include <span>
#include <vector>

/// Unless it says otherwise, an operation takes y as the index of a row in the array and keeps the row order, so it
/// serves a flipped, top-down copy as well. All are stateless.
namespace quorvane::ImageUtils {

/// Columns [X, X + Width) of rows [Y, Y + Height).
struct Rect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;

    friend constexpr bool operator==(Rect, Rect) = default;
};

/// A 2 x 3 matrix; the identity by default.
struct Affine {
    float M00 = 1, M01 = 0, M02 = 0;
    float M10 = 0, M11 = 1, M12 = 0;

    constexpr Vec2 Apply(Vec2 p) const { return {M00 * p.X + M01 * p.Y + M02, M10 * p.X + M11 * p.Y + M12}; }
};

/// The two source positions that one position of a bilinear resize blends, and the weight of the second.
struct BilinearTap {
    int First = 0;
    int Second = 0;
    float Weight = 0;
};

/// An image between two bars of one colour. It is only described: resizing it needs no copy at the full width.
struct PaddedImage {
    FaceImage Image;
    int LeftBar = 0;
    int RightBar = 0;
    Rgba32 BarColor{};

    int Width() const { return LeftBar + Image.Width() + RightBar; }
    int Height() const { return Image.Height(); }
};

struct Clipped {
    FaceImage Image;
    /// Where the part copied from the source begins in Image.
    Vec2i Offset;
};

/// Mirrors in place.
void FlipHorizontal(FaceImage& image);
FaceImage FlipVertical(const FaceImage& src);

/// The tap of position `index` of `dstSize`, along an axis of `srcSize` from which `regionSize` positions are resized.
BilinearTap ResizeTap(int index, int dstSize, int regionStart, int regionSize, int srcSize);
/// Truncates every channel; `t` lies in [0, 1].
Rgba32 LerpColor(Rgba32 a, Rgba32 b, float t);
FaceImage ResizeBilinear(const FaceImage& src, Vec2i dstSize);
/// `region` must lie inside the source.
FaceImage ResizeBilinear(const FaceImage& src, Rect region, Vec2i dstSize);
/// Cuts `topLeftWindow` out of a bottom-up picture as resized to `scaledSize`. The pixels are exactly those of
/// FlipVertical, ResizeBilinear, SafeClip and FlipVertical in turn, but only the window's are computed. The rows are
/// shared out in bands on `parallel`, or resized on this thread without one; the pixels are the same however they
/// are shared.
FaceImage ResizeAndClip(const PaddedImage& src, Vec2i scaledSize, Rect topLeftWindow, Rgba32 background,
                        Parallel* parallel = nullptr);
/// Cuts out a rectangle that may overhang the source.
Clipped SafeClip(const FaceImage& src, Rect rect, Rgba32 background);

/// The identity for a singular matrix.
Affine InvertAffine(const Affine& matrix);
/// Only `fillColor` for a singular matrix.
FaceImage WarpAffine(const FaceImage& src, const Affine& dstFromSrc, Vec2i dstSize, bool bilinear, Rgba32 fillColor);
/// Rotates a top-down image about its centre so that a line at the given angle becomes horizontal.
FaceImage Straighten(const FaceImage& src, float angleRadians);

Rgba32 TapOrFill(const FaceImage& src, int x, int y, Rgba32 fillColor);
Rgba32 SampleNearestOrFill(const FaceImage& src, Vec2 at, Rgba32 fillColor);
Rgba32 SampleBilinearOrFill(const FaceImage& src, Vec2 at, Rgba32 fillColor);
/// Opaque, truncated; black for no pixels.
Rgba32 AverageColor(std::span<const Rgba32> pixels);
/// The picture laid on white, as a page shows a cut-out: each colour blended with white by its alpha (not
/// premultiplied), rounded, and made opaque. The colour under a transparent pixel, which may be anything, no longer
/// counts. An opaque picture is returned itself, sharing its pixels.
FaceImage OnWhite(const FaceImage& picture);

/// Scales, subtracts the crop's origin and truncates to whole pixels.
std::vector<Vec2> ScaleCropPoints(std::span<const Vec2> points, Vec2i cropOrigin, float scale);
/// Moves points as Straighten moves pixels, and rounds them.
std::vector<Vec2> RotateCropPoints(std::span<const Vec2> points, Vec2 center, float angleDegrees);

} // namespace quorvane::ImageUtils
