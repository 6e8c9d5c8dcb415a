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

    /// At a point in top-left pixels of the photo. Inline, as the comparisons sample planes many thousand times a
    /// face; a point whose four pixels lie in the plane, nearly every one, is read without clamping its pixels.
    [[nodiscard]] float Sample(Vec2 point) const {
        const float column = point.X - static_cast<float>(_left);
        const float row = point.Y - static_cast<float>(_top);
        // Truncation is the floor there, and the fraction the same.
        if (column >= 0 && row >= 0) {
            const int x = static_cast<int>(column), y = static_cast<int>(row);
            if (x + 1 < _width && y + 1 < _height) {
                const float* const upperLeft = &_values[static_cast<std::size_t>(y) * _width + x];
                const float* const lowerLeft = upperLeft + _width;
                const float across = column - static_cast<float>(x), down = row - static_cast<float>(y);
                const float upper = upperLeft[0] + across * (upperLeft[1] - upperLeft[0]);
                const float lower = lowerLeft[0] + across * (lowerLeft[1] - lowerLeft[0]);
                return upper + down * (lower - upper);
            }
        }
        return SampleAtEdge(column, row);
    }

    /// The plane's own value at a pixel, in top-left pixels of the photo.
    [[nodiscard]] float Pixel(int x, int y) const { return At(x - _left, y - _top); }

private:
    /// Sample for a point counted from the plane's top left, its edge continuing beyond it.
    float SampleAtEdge(float column, float row) const;

    float At(int x, int y) const {
        return _values[static_cast<std::size_t>(std::clamp(y, 0, _height - 1)) * _width +
                       static_cast<std::size_t>(std::clamp(x, 0, _width - 1))];
    }

    int _left, _top, _width, _height;
    std::vector<float> _values;
};

} // namespace quorvane
