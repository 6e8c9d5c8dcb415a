// The renderer's overlay of the 98 landmarks: a dot and a number for each.
#include "core/render/FaceRenderer.h"

#include "core/image/LandmarkLayout.h"
#include "core/image/MathHelpers.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>

namespace quorvane::FaceRenderer {
namespace {

using namespace MathHelpers;
using namespace LandmarkLayout;

// In pixels of the image, whatever its size.
constexpr int DotRadius = 4;
constexpr int NumberDistance = 15;

/// The landmarks after the previous region's, up to and including Last. Their numbers point away from the mean of
/// the landmarks in Centre.
struct Region {
    int Last;
    Rgba32 Color;
    Range Centre;
};

// Sorted by Last in ascending order, which the binary search in RegionOf relies on. An entry out
// of place would give its neighbours the wrong colour. Both lip regions point away from the whole
// mouth's centre.
constexpr std::array<Region, 10> Regions{{
    {Outline.Last, ContourColor, Outline},
    {RightBrow.Last, EyebrowColor, RightBrow},
    {LeftBrow.Last, EyebrowColor, LeftBrow},
    {Nose.Last, NoseColor, Nose},
    {RightEye.Last, EyeColor, RightEye},
    {LeftEye.Last, EyeColor, LeftEye},
    {OuterLips.Last, OuterLipColor, Mouth},
    {InnerLips.Last, InnerLipColor, Mouth},
    {RightPupil, EyeColor, RightEye},
    {LeftPupil, EyeColor, LeftEye},
}};

// Finds the first region whose Last is not below the index. An index beyond the final entry has no
// region and must not be passed, since the result is dereferenced unchecked.
const Region& RegionOf(int index) {
    return *std::ranges::lower_bound(Regions, index, {}, &Region::Last);
}

Rgba32 GetLandmarkColor(int index) {
    return RegionOf(index).Color;
}

// `last` is included, hence the + 1 in both the end iterator and the divisor.
Vec2 AverageRange(std::span<const Vec2> points, int first, int last) {
    return std::accumulate(points.begin() + first, points.begin() + last + 1, Vec2::Zero) /
           static_cast<float>(last - first + 1);
}

Vec2 GetLabelRegionCenter(std::span<const Vec2> points, int index) {
    const Region& region = RegionOf(index);
    return AverageRange(points, region.Centre.First, region.Centre.Last);
}

/// For a landmark that sits on its region's centre, as a pupil does.
Vec2 GetFallbackLabelDirection(int index) {
    // The ridge's numbers alternate between its sides.
    if (NoseRidge.Contains(index))
        return (index - NoseRidge.First) % 2 == 0 ? Vec2::Left : Vec2::Right;
    if (index == NoseBase)
        return Vec2::Down;
    if (index == RightPupil || index == LeftPupil)
        return Vec2(0.75f, 0.65f).Normalized();
    return Vec2::Up;
}

/// Leaves room for the outline at both edges.
int KeepInside(int start, int textSize, int imageSize) {
    // For a text of 20 pixels in an image of 100, the start lies in 1 to 78. In an image too small
    // for the text the upper bound becomes 1, as std::clamp needs bounds in order.
    return std::clamp(start, 1, Max(imageSize - textSize - 2, 1));
}

void DrawLandmarkNumber(FaceImage& image, std::span<const Vec2> bufferPoints, int index) {
    const Vec2 outward = bufferPoints[index] - GetLabelRegionCenter(bufferPoints, index);
    // Less than a pixel from the centre, the offset gives no dependable direction, and a zero
    // offset has none.
    const Vec2 direction = outward.SqrMagnitude() < 1 ? GetFallbackLabelDirection(index) : outward.Normalized();

    const std::string text = std::to_string(index);
    const Vec2i size = GetTextSize(text, NumberScale);
    // Half the longer side keeps the number clear of its dot in any direction: a text of 22 x 14
    // is centred 11 + 15 = 26 pixels away.
    const Vec2 center =
        bufferPoints[index] + direction * (static_cast<float>(Max(size.X, size.Y)) * 0.5f + NumberDistance);
    const Vec2 corner = center - Vec2(size.X, size.Y) * 0.5f;
    const Vec2i bottomLeft(KeepInside(RoundToInt(corner.X), size.X, image.Width()),
                           KeepInside(RoundToInt(corner.Y), size.Y, image.Height()));
    DrawText(image, bottomLeft, text, NumberColor, NumberScale, true);
}

} // namespace

void DrawLandmarksOnto(FaceImage& image, std::span<const Vec2> landmarks) {
    if (DisplayMode == LandmarkDisplayMode::Off || !image.IsValid() || landmarks.size() < Count)
        return;

    // Rows are turned to count from the bottom: in an image 480 high, y 0 becomes 479.
    std::array<Vec2, Count> bufferPoints;
    for (int i = 0; i < Count; ++i)
        bufferPoints[i] = {landmarks[i].X, static_cast<float>(image.Height() - 1) - landmarks[i].Y};
    for (int i = 0; i < Count; ++i)
        DrawLandmarkNumber(image, bufferPoints, i);
    // A second pass, so that no number covers a dot.
    for (int i = 0; i < Count; ++i)
        DrawCircle(image, {RoundToInt(bufferPoints[i].X), RoundToInt(bufferPoints[i].Y)}, GetLandmarkColor(i),
                   DotRadius);
}

} // namespace quorvane::FaceRenderer
