// Points and rectangles of the screen and the user interface. Here y always grows upward.
#pragma once

#include <cmath>

namespace quorvane::platform {

/// A point, an offset or a size.
struct Point {
    float X = 0;
    float Y = 0;

    [[nodiscard]] float Length() const { return std::hypot(X, Y); }

    friend constexpr Point operator+(Point a, Point b) { return {a.X + b.X, a.Y + b.Y}; }
    friend constexpr Point operator-(Point a, Point b) { return {a.X - b.X, a.Y - b.Y}; }
    friend constexpr Point operator*(Point a, float factor) { return {a.X * factor, a.Y * factor}; }
    /// Component by component.
    friend constexpr Point operator*(Point a, Point b) { return {a.X * b.X, a.Y * b.Y}; }
    friend bool operator==(Point, Point) = default;
};

/// (X, Y) is the bottom-left corner.
struct Rect {
    float X = 0;
    float Y = 0;
    float Width = 0;
    float Height = 0;

    [[nodiscard]] constexpr float Right() const { return X + Width; }
    [[nodiscard]] constexpr float Top() const { return Y + Height; }
    [[nodiscard]] constexpr Point Size() const { return {Width, Height}; }
    /// The point at these fractions of the width and the height.
    [[nodiscard]] constexpr Point At(Point fraction) const { return Point{X, Y} + fraction * Size(); }
    [[nodiscard]] constexpr Point Centre() const { return At({0.5f, 0.5f}); }
    [[nodiscard]] constexpr bool Contains(Point p) const {
        return p.X >= X && p.X < Right() && p.Y >= Y && p.Y < Top();
    }

    friend bool operator==(const Rect&, const Rect&) = default;
};

} // namespace quorvane::platform
