// The colours that the screens share.
#pragma once

#include "platform/ui/Placement.h"

namespace quorvane::Theme {

/// Dims what lies behind a popup.
inline constexpr ui::Color Backdrop = ui::Black.WithAlpha(0.65f);
inline constexpr ui::Color Card = ui::Grey(0.13f);
inline constexpr ui::Color Bar = ui::Grey(0.08f);
inline constexpr ui::Color SoftText = ui::Grey(0.85f);

// Buttons
inline constexpr ui::Color Primary{0.1f, 0.35f, 0.55f};
inline constexpr ui::Color Cancel{0.32f, 0.12f, 0.12f};
/// A button that destroys something.
inline constexpr ui::Color Danger{0.55f, 0.1f, 0.1f};
inline constexpr ui::Color Neutral = ui::Grey(0.2f);
/// A button that floats over a picture.
inline constexpr ui::Color Floating = ui::Black.WithAlpha(0.65f);

} // namespace quorvane::Theme
