// The photo's brightness about a point, smoothed to the spacing that it is sampled at.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace quorvane {

/// Each pixel the mean of a square of (2 `blur` + 1) pixels about it, so that samples a few pixels apart do not
/// alias. Read between pixels on a cubic B-spline, whose value and slopes change smoothly wherever the point lies:
/// read linearly, a comparison's unlikeness would bend at every pixel's edge that one of its samples crossed, so that
/// its least and how sharply it rises about it would follow the pixel grid, and move when the photo moves by a part of
/// a pixel. The spline smooths a little more than a linear reading, by about 0.6 pixels. Outside the photo its edge
/// continues.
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
    /// face; a point whose sixteen pixels lie in the plane, nearly every one, is read without clamping its pixels.
    [[nodiscard]] float Sample(Vec2 point) const {
        const float column = point.X - static_cast<float>(_left);
        const float row = point.Y - static_cast<float>(_top);
        // Truncation is the floor there, and the fraction the same.
        if (column >= 1 && row >= 1) {
            const int x = static_cast<int>(column), y = static_cast<int>(row);
            if (x + 2 < _width && y + 2 < _height) {
                const std::array<float, 4> across = Spline(column - static_cast<float>(x));
                const std::array<float, 4> down = Spline(row - static_cast<float>(y));
                const float* line = &_values[static_cast<std::size_t>(y - 1) * _width + (x - 1)];
                float sum = 0;
                for (int j = 0; j < 4; ++j, line += _width)
                    sum += down[j] *
                           (across[0] * line[0] + across[1] * line[1] + across[2] * line[2] + across[3] * line[3]);
                return sum;
            }
        }
        return SampleAtEdge(column, row);
    }

    /// The plane's own value at a pixel, in top-left pixels of the photo, which the spline is laid over.
    [[nodiscard]] float Pixel(int x, int y) const { return At(x - _left, y - _top); }

private:
    /// The weights of the four pixels from the one before a point to the second after it, `fraction` of the way from
    /// the first of its own two to the next: a cubic B-spline, whose weights and their slopes are continuous from one
    /// pixel to the next and always add up to 1.
    static std::array<float, 4> Spline(float fraction) {
        const float t = fraction, u = 1 - fraction;
        return {u * u * u / 6, (3 * t * t * t - 6 * t * t + 4) / 6, (3 * u * u * u - 6 * u * u + 4) / 6, t * t * t / 6};
    }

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
