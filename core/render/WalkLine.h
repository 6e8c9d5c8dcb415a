// Bresenham's line, in a time that depends on the canvas and not on the line's length.
#pragma once

#include "core/image/Vec2.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace quorvane {

/// Calls `plot(x, y)` for each point of the line from `from` to `to`, both included, that lies within `margin` pixels
/// of a canvas of the given size. Where the line passes midway between two pixels it takes the one on `from`'s side.
template <typename Plot>
void WalkLine(Vec2i from, Vec2i to, Vec2i canvasSize, int margin, Plot plot) {
    struct Axis {
        std::int64_t Start, Length, Direction, Low, High;
    };
    const auto makeAxis = [margin](std::int64_t start, std::int64_t end, std::int64_t size) {
        return Axis{start, std::abs(end - start), start < end ? 1 : -1, -margin, size - 1 + margin};
    };
    const Axis x = makeAxis(from.X, to.X, canvasSize.X);
    const Axis y = makeAxis(from.Y, to.Y, canvasSize.Y);
    const bool steep = y.Length > x.Length;
    const Axis& major = steep ? y : x;
    const Axis& minor = steep ? x : y;

    // Every step moves one pixel along the major axis, and the offset on the other follows from the step's number
    // alone, so the steps beyond the canvas can be left out.
    const std::int64_t stepAtLow = (major.Low - major.Start) * major.Direction;
    const std::int64_t stepAtHigh = (major.High - major.Start) * major.Direction;
    const std::int64_t first = std::max<std::int64_t>(major.Direction > 0 ? stepAtLow : stepAtHigh, 0);
    const std::int64_t last = std::min(major.Direction > 0 ? stepAtHigh : stepAtLow, major.Length);
    const std::uint64_t run = std::max<std::int64_t>(major.Length, 1);
    const std::uint64_t rise = minor.Length;

    for (std::int64_t step = first; step <= last; ++step) {
        const auto offset = static_cast<std::int64_t>((rise * step + (run - 1) / 2) / run);
        const auto along = static_cast<int>(major.Start + major.Direction * step);
        const auto across = static_cast<int>(minor.Start + minor.Direction * offset);
        if (across >= minor.Low && across <= minor.High)
            plot(steep ? across : along, steep ? along : across);
    }
}

} // namespace quorvane
