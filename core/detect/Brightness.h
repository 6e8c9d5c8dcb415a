// The photo's brightness about a point, smoothed to the spacing that it is sampled at.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"

#include <algorithm>
#include <vector>

namespace quorvane {

/// Each pixel the mean of a square of (2 `blur` + 1) pixels about it, so that samples a few pixels apart do not
/// alias. Interpolated between pixels; outside the photo its edge continues.
class Brightness {
public:
    /// Covers the square of `radius` pixels about `centre`, in top-left pixels.
    Brightness(const FaceImage& photo, Vec2 centre, float radius, int blur);

    /// At a point in top-left pixels of the photo.
    [[nodiscard]] float Sample(Vec2 point) const;

private:
    float At(int x, int y) const {
        return _values[static_cast<std::size_t>(std::clamp(y, 0, _side - 1)) * _side +
                       static_cast<std::size_t>(std::clamp(x, 0, _side - 1))];
    }

    int _left, _top, _side;
    std::vector<float> _values;
};

} // namespace quorvane
