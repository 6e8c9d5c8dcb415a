// Conversion between colour models.
#pragma once

#include <algorithm>
#include <cmath>

namespace quorvane::ColorUtils {

/// Hue lies in [0, 1), the others in [0, 1].
struct Hsv {
    float Hue = 0;
    float Saturation = 0;
    float Value = 0;
};

/// The channels lie in [0, 1]. A grey has hue 0.
inline Hsv RgbToHsv(float r, float g, float b) {
    const auto [smallest, largest] = std::minmax({r, g, b});
    if (largest == smallest)
        return {0, 0, largest};

    const float delta = largest - smallest;
    const float sextant = r == largest ? (g - b) / delta : g == largest ? (b - r) / delta + 2 : (r - g) / delta + 4;
    const float hue = std::fmod(sextant / 6, 1.0f);
    return {hue < 0 ? hue + 1 : hue, delta / largest, largest};
}

} // namespace quorvane::ColorUtils
