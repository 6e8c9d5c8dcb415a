// The rules that classify a pose by yaw and nose position.
#include "core/pipeline/PoseClassifier.h"

#include "core/face/QuorvaneConfig.h"
#include "core/image/LandmarkLayout.h"

#include <cmath>

namespace quorvane::PoseClassifier {
using namespace LandmarkLayout;

// Decides from the yaw and a signed nose offset whether a face is a profile and which side it
// shows. With cheeks at columns 100 and 300, a nose at 90 gives -10, so it sticks out. IsLateral
// needs both signals to agree, while ForceLateral takes the verdict as given and lets the offset
// stand in for a missing yaw.
float NoseDistance(std::span<const Vec2> landmarks) {
    if (std::ssize(landmarks) <= NoseTip)
        return NAN;
    const float fromRight = landmarks[NoseTip].X - landmarks[RightCheek].X;
    const float fromLeft = landmarks[LeftCheek].X - landmarks[NoseTip].X;
    return std::fabs(fromRight) < std::fabs(fromLeft) ? fromRight : fromLeft;
}

Classification IsLateral(std::span<const float> headPose, std::span<const Vec2> landmarks, int imageWidth) {
    if (!QuorvaneConfig::AutoLateral || landmarks.empty() || headPose.empty())
        return {};
    const float yaw = headPose[0];
    // A NaN distance compares false, so a face with too few landmarks stays frontal.
    const bool noseSticksOut = NoseDistance(landmarks) / static_cast<float>(imageWidth) < 0;
    return {noseSticksOut && std::fabs(yaw) > YawLateralThresholdDeg, yaw < 0};
}

Classification ForceLateral(std::span<const float> headPose, std::span<const Vec2> landmarks, int /*imageWidth*/) {
    if (landmarks.empty())
        return {true, false};
    const bool hasYaw = !headPose.empty() && !std::isnan(headPose[0]);
    return {true, (hasYaw ? headPose[0] : NoseDistance(landmarks)) < 0};
}

} // namespace quorvane::PoseClassifier
