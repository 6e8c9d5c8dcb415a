// The affine half of ImageUtils: sampling, warping and rotating.
#include "core/image/ImageUtils.h"

#include "core/image/MathHelpers.h"

#include <algorithm>
#include <cstdint>

namespace quorvane::ImageUtils {
namespace {

using namespace MathHelpers;

// Resamples an image through an affine matrix, and turns points to match. WarpAffine inverts the
// matrix, walks the destination and samples the source at each pixel's origin, taking the fill
// colour beyond its edges. Straighten builds a rotation for it, and RotateCropPoints applies the
// same kind of rotation directly to points.
float Determinant(const Affine& m) {
    return m.M00 * m.M11 - m.M01 * m.M10;
}

bool IsSingular(const Affine& m) {
    return Abs(Determinant(m)) < 1e-12f;
}

} // namespace

Affine InvertAffine(const Affine& matrix) {
    if (IsSingular(matrix))
        return {};
    const float factor = 1 / Determinant(matrix);
    Affine inverse{factor * matrix.M11, -factor * matrix.M01, 0, -factor * matrix.M10, factor * matrix.M00, 0};
    // The shift is undone after the linear part: a scale by 2 with a shift of 10 inverts to a
    // scale by 0.5 with a shift of -5, so 10 goes back to 0.
    inverse.M02 = -(inverse.M00 * matrix.M02 + inverse.M01 * matrix.M12);
    inverse.M12 = -(inverse.M10 * matrix.M02 + inverse.M11 * matrix.M12);
    return inverse;
}

Rgba32 TapOrFill(const FaceImage& src, int x, int y, Rgba32 fillColor) {
    return x >= 0 && x < src.Width() && y >= 0 && y < src.Height() ? src.Row(y)[x] : fillColor;
}

Rgba32 SampleNearestOrFill(const FaceImage& src, Vec2 at, Rgba32 fillColor) {
    return TapOrFill(src, RoundToInt(at.X), RoundToInt(at.Y), fillColor);
}

// Each of the four neighbours is replaced by the fill colour on its own, so the picture's border
// blends into the fill. At X = 2.25, column 2 weighs 0.75 and column 3 weighs 0.25.
Rgba32 SampleBilinearOrFill(const FaceImage& src, Vec2 at, Rgba32 fillColor) {
    const int x0 = FloorToInt(at.X);
    const int y0 = FloorToInt(at.Y);
    const Vec2 fraction = at - Vec2(x0, y0);
    const Rgba32 c00 = TapOrFill(src, x0, y0, fillColor);
    const Rgba32 c10 = TapOrFill(src, x0 + 1, y0, fillColor);
    const Rgba32 c01 = TapOrFill(src, x0, y0 + 1, fillColor);
    const Rgba32 c11 = TapOrFill(src, x0 + 1, y0 + 1, fillColor);
    const auto blend = [&](std::uint8_t Rgba32::*channel) {
        const float top = c00.*channel + fraction.X * static_cast<float>(c10.*channel - c00.*channel);
        const float bottom = c01.*channel + fraction.X * static_cast<float>(c11.*channel - c01.*channel);
        return static_cast<std::uint8_t>(std::clamp(RoundToInt(top + fraction.Y * (bottom - top)), 0, 255));
    };
    return {blend(&Rgba32::R), blend(&Rgba32::G), blend(&Rgba32::B), blend(&Rgba32::A)};
}

FaceImage WarpAffine(const FaceImage& src, const Affine& dstFromSrc, Vec2i dstSize, bool bilinear, Rgba32 fillColor) {
    if (IsSingular(dstFromSrc))
        return FaceImage::Filled(dstSize.X, dstSize.Y, fillColor);

    // Going from destination to source gives each destination pixel exactly one value, so a
    // magnified picture has no holes and the uninitialized pixels are all written.
    const Affine srcFromDst = InvertAffine(dstFromSrc);
    FaceImage dst = FaceImage::Uninitialized(dstSize.X, dstSize.Y);
    for (int y = 0; y < dst.Height(); ++y) {
        const std::span<Rgba32> row = dst.Row(y);
        for (int x = 0; x < dstSize.X; ++x) {
            const Vec2 at = srcFromDst.Apply(Vec2(x, y));
            row[x] = bilinear ? SampleBilinearOrFill(src, at, fillColor) : SampleNearestOrFill(src, at, fillColor);
        }
    }
    return dst;
}

FaceImage Straighten(const FaceImage& src, float angleRadians) {
    float degrees = angleRadians * Rad2Deg;
    // A line turned by 180 degrees is the same line, so 170 becomes -10 and the picture is not
    // turned nearly upside down.
    if (degrees > 45)
        degrees -= 180;
    else if (degrees < -45)
        degrees += 180;

    const float c = Cos(degrees * Deg2Rad);
    const float s = Sin(degrees * Deg2Rad);
    const Vec2i center(src.Width() / 2, src.Height() / 2);
    // The shifts keep `center` in place: put in for the source point, it comes out unchanged.
    const Affine rotation{c, s, (1 - c) * center.X - s * center.Y, -s, c, s * center.X + (1 - c) * center.Y};
    // Corners that the turned picture leaves bare take its mean colour.
    return WarpAffine(src, rotation, {src.Width(), src.Height()}, true, AverageColor(src.Pixels()));
}

// Negating the angle gives the same matrix as in Straighten. The angle is used as given, without
// the folding into a smaller turn that Straighten does, so a caller matching the two must pass the
// folded angle and the same centre.
std::vector<Vec2> RotateCropPoints(std::span<const Vec2> points, Vec2 center, float angleDegrees) {
    const float c = Cos(-angleDegrees * Deg2Rad);
    const float s = Sin(-angleDegrees * Deg2Rad);
    std::vector<Vec2> rotated;
    rotated.reserve(points.size());
    for (const Vec2 point : points) {
        const Vec2 d = point - center;
        rotated.emplace_back(RoundToInt(center.X + c * d.X - s * d.Y), RoundToInt(center.Y + s * d.X + c * d.Y));
    }
    return rotated;
}

Rgba32 AverageColor(std::span<const Rgba32> pixels) {
    // Sums of 32 bits could overflow beyond about 16.8 million bright pixels.
    std::uint64_t r = 0, g = 0, b = 0;
    for (const Rgba32 pixel : pixels) {
        r += pixel.R;
        g += pixel.G;
        b += pixel.B;
    }
    const std::uint64_t count = std::max<std::size_t>(pixels.size(), 1);
    return Rgba32(r / count, g / count, b / count, 255);
}

} // namespace quorvane::ImageUtils
