// The renderer's overlay of the 98 landmarks: a dot and a number for each.
#include "core/render/FaceRenderer.h"

#include "core/image/MathHelpers.h"
#include "core/pipeline/QuorvaneConstants.h"

#include <algorithm>
#include <array>
#include <numeric>
#include <string>

namespace quorvane::FaceRenderer {
namespace {

using namespace MathHelpers;
using QuorvaneConstants::LmCount;

constexpr int DotRadius = 4;
constexpr int NumberDistance = 15;

/// The landmarks after the previous region's, up to and including Last. Their numbers point away from the mean of
/// the landmarks CenterFirst..CenterLast.
struct Region {
    int Last;
    Rgba32 Color;
    int CenterFirst;
    int CenterLast;
};

constexpr std::array<Region, 10> Regions{{
    {32, ContourColor, 0, 32},
    {41, EyebrowColor, 33, 41},
    {50, EyebrowColor, 42, 50},
    {59, NoseColor, 51, 59},
    {67, EyeColor, 60, 67},
    {75, EyeColor, 68, 75},
    {87, OuterLipColor, 76, 95},
    {95, InnerLipColor, 76, 95},
    {96, EyeColor, 60, 67},
    {97, EyeColor, 68, 75},
}};

const Region& RegionOf(int index) {
    return *std::ranges::lower_bound(Regions, index, {}, &Region::Last);
}

Rgba32 GetLandmarkColor(int index) {
    return RegionOf(index).Color;
}

Vec2 AverageRange(std::span<const Vec2> points, int first, int last) {
    return std::accumulate(points.begin() + first, points.begin() + last + 1, Vec2::Zero) /
           static_cast<float>(last - first + 1);
}

Vec2 GetLabelRegionCenter(std::span<const Vec2> points, int index) {
    const Region& region = RegionOf(index);
    return AverageRange(points, region.CenterFirst, region.CenterLast);
}

/// For a landmark that sits on its region's centre, as a pupil does.
Vec2 GetFallbackLabelDirection(int index) {
    switch (index) {
    case 51:
    case 53:
        return Vec2::Left;
    case 52:
    case 54:
        return Vec2::Right;
    case 57:
        return Vec2::Down;
    case 96:
    case 97:
        return Vec2(0.75f, 0.65f).Normalized();
    default:
        return Vec2::Up;
    }
}

/// Leaves room for the outline at both edges.
int KeepInside(int start, int textSize, int imageSize) {
    return std::clamp(start, 1, Max(imageSize - textSize - 2, 1));
}

void DrawLandmarkNumber(FaceImage& image, std::span<const Vec2> bufferPoints, int index) {
    const Vec2 outward = bufferPoints[index] - GetLabelRegionCenter(bufferPoints, index);
    const Vec2 direction = outward.SqrMagnitude() < 1 ? GetFallbackLabelDirection(index) : outward.Normalized();

    const std::string text = std::to_string(index);
    const Vec2i size = GetTextSize(text, NumberScale);
    const Vec2 center =
        bufferPoints[index] + direction * (static_cast<float>(Max(size.X, size.Y)) * 0.5f + NumberDistance);
    const Vec2 corner = center - Vec2(size.X, size.Y) * 0.5f;
    const Vec2i bottomLeft(KeepInside(RoundToInt(corner.X), size.X, image.Width()),
                           KeepInside(RoundToInt(corner.Y), size.Y, image.Height()));
    DrawText(image, bottomLeft, text, NumberColor, NumberScale, true);
}

} // namespace

void DrawLandmarksOnto(FaceImage& image, std::span<const Vec2> landmarks) {
    if (DisplayMode == LandmarkDisplayMode::Off || !image.IsValid() || landmarks.size() < LmCount)
        return;

    std::array<Vec2, LmCount> bufferPoints;
    for (int i = 0; i < LmCount; ++i)
        bufferPoints[i] = {landmarks[i].X, static_cast<float>(image.Height() - 1) - landmarks[i].Y};
    for (int i = 0; i < LmCount; ++i)
        DrawLandmarkNumber(image, bufferPoints, i);
    for (int i = 0; i < LmCount; ++i)
        DrawCircle(image, {RoundToInt(bufferPoints[i].X), RoundToInt(bufferPoints[i].Y)}, GetLandmarkColor(i),
                   DotRadius);
}

} // namespace quorvane::FaceRenderer
