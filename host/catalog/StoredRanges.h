// The values that an analysis can give, by which a number read from an entry's file is told from a damaged one.
#pragma once

#include "core/image/Vec2.h"

#include <algorithm>
#include <cmath>
#include <span>

namespace quorvane::StoredRanges {

/// No picture that the app reads is a million pixels across, nor does it find a point that far off one.
inline constexpr float FarthestPixel = 1e6f;
/// A metre a pixel is no face's scale.
inline constexpr float MostMillimetresPerPixel = 1000;
/// A head's turn, in degrees, either way.
inline constexpr float MostDegrees = 360;
/// Frames per second, those of a photo being 0.
inline constexpr float MostFramesPerSecond = 10'000;

/// Fails for a number that is not one.
[[nodiscard]] inline bool IsCoordinate(float value) {
    return std::abs(value) <= FarthestPixel;
}
[[nodiscard]] inline bool AreCoordinates(std::span<const float> values) {
    return std::ranges::all_of(values, IsCoordinate);
}
[[nodiscard]] inline bool ArePoints(std::span<const Vec2> points) {
    return std::ranges::all_of(points, [](Vec2 point) { return IsCoordinate(point.X) && IsCoordinate(point.Y); });
}
/// Not a number where the pupils were found on one point, which gives no scale.
[[nodiscard]] inline bool IsScale(float value) {
    return std::isnan(value) || (value >= 0 && value <= MostMillimetresPerPixel);
}
/// Not a number where the network gave none.
[[nodiscard]] inline bool AreAngles(std::span<const float> values) {
    return std::ranges::all_of(values, [](float value) { return std::isnan(value) || std::abs(value) <= MostDegrees; });
}
[[nodiscard]] inline bool IsFrameRate(float value) {
    return value >= 0 && value <= MostFramesPerSecond;
}

} // namespace quorvane::StoredRanges
