// Points and sizes in the image plane.
#pragma once

#include <cmath>
#include <string>

namespace quorvane {

/// A point or direction in pixels. Unless its name says otherwise, a point is in top-left coordinates: x grows to the
/// right, y downward, and (0, 0) is the top-left pixel.
struct Vec2 {
    float X = 0;
    float Y = 0;

    static const Vec2 Zero, One, Up, Down, Right, Left;

    constexpr Vec2() = default;
    constexpr Vec2(float x, float y) : X(x), Y(y) {}

    friend constexpr bool operator==(Vec2, Vec2) = default;
    friend constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.X + b.X, a.Y + b.Y}; }
    friend constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.X - b.X, a.Y - b.Y}; }
    friend constexpr Vec2 operator-(Vec2 v) { return {-v.X, -v.Y}; }
    friend constexpr Vec2 operator*(Vec2 v, float factor) { return {v.X * factor, v.Y * factor}; }
    friend constexpr Vec2 operator*(float factor, Vec2 v) { return v * factor; }
    friend constexpr Vec2 operator/(Vec2 v, float divisor) { return {v.X / divisor, v.Y / divisor}; }

    bool IsFinite() const { return std::isfinite(X) && std::isfinite(Y); }
    constexpr float SqrMagnitude() const { return X * X + Y * Y; }
    float Magnitude() const { return std::sqrt(SqrMagnitude()); }

    /// The unit vector of the same direction, or Zero where there is none.
    Vec2 Normalized() const {
        const float length = Magnitude();
        return length > 0 ? *this / length : Vec2();
    }

    static float Distance(Vec2 a, Vec2 b) { return (b - a).Magnitude(); }
    static constexpr float Dot(Vec2 a, Vec2 b) { return a.X * b.X + a.Y * b.Y; }
    /// `t` is not clamped.
    static constexpr Vec2 Lerp(Vec2 a, Vec2 b, float t) { return a + (b - a) * t; }

    std::string ToString() const;
};

inline constexpr Vec2 Vec2::Zero{0, 0};
inline constexpr Vec2 Vec2::One{1, 1};
inline constexpr Vec2 Vec2::Up{0, 1};
inline constexpr Vec2 Vec2::Down{0, -1};
inline constexpr Vec2 Vec2::Right{1, 0};
inline constexpr Vec2 Vec2::Left{-1, 0};

/// A whole-pixel point or size.
struct Vec2i {
    int X = 0;
    int Y = 0;

    static const Vec2i Zero;

    constexpr Vec2i() = default;
    constexpr Vec2i(int x, int y) : X(x), Y(y) {}

    friend constexpr bool operator==(Vec2i, Vec2i) = default;

    std::string ToString() const;
};

inline constexpr Vec2i Vec2i::Zero{0, 0};

} // namespace quorvane
