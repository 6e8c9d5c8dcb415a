// The poses that the user can force on a photo.
#pragma once

#include "core/face/FacePose.h"

#include <array>
#include <string_view>

namespace quorvane {

/// As the catalog stores them, and as the settings panel offers them.
inline constexpr std::array PoseKeys{"", "frontal", "lateral"};
inline constexpr std::array PoseLabels{"Auto Detect", "Force Frontal", "Force Lateral"};

/// An unknown key forces nothing.
constexpr FacePose ParseForcedPose(std::string_view key) {
    if (key == "frontal")
        return FacePose::Frontal;
    return key == "lateral" ? FacePose::Lateral : FacePose::Detect;
}

} // namespace quorvane
