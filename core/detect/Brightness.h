// The photo's brightness about a point, smoothed to the spacing that it is sampled at.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace quorvane {

/// Each pixel the mean of a square of (2 `blur` + 1) pixels about it, so that samples a few pixels apart do not
/// alias. Interpolated between pixels; outside the photo its edge continues.
class Brightness {
public:
    /// A pixel's brightness in thousandths of a level, whole, so that sums of it stay exact.
    [[nodiscard]] static constexpr std::int32_t Thousandths(Rgba32 pixel) {
        return 299 * pixel.R + 587 * pixel.G + 114 * pixel.B;
    }

    /// Covers `reach` pixels on each side of `centre` across and down, in top-left pixels.
    Brightness(const FaceImage& photo, Vec2 centre, Vec2 reach, int blur);

    /// Takes out every bright spot that a square of (2 `radius` + 1) pixels does not fit inside, as the lights' small
    /// reflections in an eye are, and leaves a broader bright area and every dark detail as it was: a grey opening,
    /// the least over each such square and then the most over it.
    void RemoveSmallHighlights(int radius);

    /// At a point in top-left pixels of the photo.
    [[nodiscard]] float Sample(Vec2 point) const;

private:
    float At(int x, int y) const {
        return _values[static_cast<std::size_t>(std::clamp(y, 0, _height - 1)) * _width +
                       static_cast<std::size_t>(std::clamp(x, 0, _width - 1))];
    }

    int _left, _top, _width, _height;
    std::vector<float> _values;
};

} // namespace quorvane
