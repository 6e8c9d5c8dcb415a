// The photo's brightness about a point, smoothed to the spacing that it is sampled at.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace quorvane {

/// Each pixel the mean of a square of (2 `blur` + 1) pixels about it, so that samples a few pixels apart do not
/// alias. Read between pixels on a quadratic B-spline, whose value and slopes change smoothly wherever the point lies:
/// read linearly, a comparison's unlikeness would bend wherever one of its samples passed from one pixel to the next,
/// so that its least and how sharply it rises about it would follow the pixel grid, and move when the photo moves by a
/// part of a pixel. The spline smooths a little more than a linear reading. Outside the photo its edge continues.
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

    /// As RemoveSmallHighlights, with the square slid in steps of half a pixel over the plane laid out twice as finely
    /// (each point between pixels the mean of its nearest), so that where the opening cuts a bright spot down follows
    /// a shift of part of a pixel smoothly instead of by the whole pixel. The pixels within 2 `radius` of the plane's
    /// edge, whose squares reach beyond it, are only read for those inside and keep their own values.
    void RemoveSmallHighlightsBetweenPixels(int radius);

    /// At a point in top-left pixels of the photo. Inline, as the comparisons sample planes many thousand times a
    /// face; a point whose nine pixels lie in the plane, nearly every one, is read without clamping its pixels.
    [[nodiscard]] float Sample(Vec2 point) const {
        // Counted from the edge before the plane's first pixel, so that truncation gives the nearest pixel, and the
        // fraction how far the point lies from the edge before it.
        const float column = point.X - static_cast<float>(_left) + 0.5f;
        const float row = point.Y - static_cast<float>(_top) + 0.5f;
        if (column >= 1 && row >= 1) {
            const int x = static_cast<int>(column), y = static_cast<int>(row);
            if (x + 1 < _width && y + 1 < _height) {
                // Three rows of three pixels each, read four wide; the fourth weighs nothing.
                const std::array<float, 3> across = Spline(column - static_cast<float>(x));
                const std::array<float, 3> down = Spline(row - static_cast<float>(y));
                const float* const above = &_values[static_cast<std::size_t>(y - 1) * _width + (x - 1)];
                const Four mixed = down[0] * Load(above) + down[1] * Load(above + _width) +
                                   down[2] * Load(above + 2 * static_cast<std::ptrdiff_t>(_width));
                return mixed[0] * across[0] + mixed[1] * across[1] + mixed[2] * across[2];
            }
        }
        return SampleAtEdge(column, row);
    }

    /// The plane's own value at a pixel, in top-left pixels of the photo, which the spline is laid over.
    [[nodiscard]] float Pixel(int x, int y) const { return At(x - _left, y - _top); }

private:
    using Four = float __attribute__((vector_size(4 * sizeof(float))));

    /// Four values from `first` on, wherever it lies in memory.
    static Four Load(const float* first) {
        Four four;
        std::memcpy(&four, first, sizeof four);
        return four;
    }

    /// The weights of the pixel before a point's nearest, that pixel and the one after it, for a point `fraction` of
    /// a pixel past the edge before its nearest: a quadratic B-spline, whose weights and their slopes are continuous
    /// from one pixel to the next, always add up to 1 and place a point exactly where it lies.
    static std::array<float, 3> Spline(float fraction) {
        const float t = fraction, u = 1 - fraction;
        return {u * u / 2, 0.5f + t * u, t * t / 2};
    }

    /// Sample for a point counted from the edge before the plane's first pixel, its edge continuing beyond it.
    float SampleAtEdge(float column, float row) const;

    float At(int x, int y) const {
        return _values[static_cast<std::size_t>(std::clamp(y, 0, _height - 1)) * _width +
                       static_cast<std::size_t>(std::clamp(x, 0, _width - 1))];
    }

    int _left, _top, _width, _height;
    std::vector<float> _values;
};

} // namespace quorvane
