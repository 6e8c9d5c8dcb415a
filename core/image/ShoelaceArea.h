// The area of a polygon.
#pragma once

#include <cmath>
#include <span>

namespace quorvane {

/// In either winding; the last vertex connects back to the first.
template <typename Point>
double ShoelaceArea(std::span<const Point> polygon) {
    double twiceSigned = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Point a = polygon[i];
        const Point b = polygon[(i + 1) % polygon.size()];
        twiceSigned += static_cast<double>(a.X) * b.Y - static_cast<double>(b.X) * a.Y;
    }
    return std::fabs(twiceSigned) * 0.5;
}

} // namespace quorvane
