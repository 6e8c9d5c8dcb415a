// Physical sizes for the desktop, where a finger's worth of canvas would be far too large.
#pragma once

#include "platform/system/Device.h"

namespace quorvane::UIScale {

/// Whether the screens size their bars and buttons in millimetres.
inline bool DesktopChrome() {
    return !platform::Device::Current().IsMobile();
}

inline float MmToUnits(float mm, float canvasWidth) {
    constexpr float FallbackDpi = 96;
    constexpr float MmPerInch = 25.4f;
    const platform::Device& device = platform::Device::Current();
    const float dpi = device.Dpi > 1 ? device.Dpi : FallbackDpi;
    return dpi * mm / MmPerInch * canvasWidth / static_cast<float>(device.ScreenWidth);
}

} // namespace quorvane::UIScale
