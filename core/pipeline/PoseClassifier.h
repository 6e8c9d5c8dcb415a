// Tells a side profile from a frontal view, and which way it faces.
#pragma once

#include "core/image/Vec2.h"

#include <span>

/// A head pose starts with the yaw in degrees, which is negative for a face that looks to the image's left.
namespace quorvane::PoseClassifier {

inline constexpr float YawLateralThresholdDeg = 20;

struct Classification {
    bool IsLateral = false;
    bool FacingLeft = false;

    friend constexpr bool operator==(Classification, Classification) = default;
};

/// Lateral when the yaw exceeds the threshold and the nose tip sticks out beyond the cheeks; never while
/// QuorvaneConfig::AutoLateral is off.
Classification IsLateral(std::span<const float> headPose, std::span<const Vec2> landmarks, int imageWidth);

/// Always lateral; only the side is decided.
Classification ForceLateral(std::span<const float> headPose, std::span<const Vec2> landmarks, int imageWidth);

/// How far the nose tip lies inside the nearer cheek contour, in pixels: negative when it sticks out, NaN when the
/// landmarks are missing.
float NoseDistance(std::span<const Vec2> landmarks);

} // namespace quorvane::PoseClassifier
