// Single-precision arithmetic and the conversions from floating point to integers.
#pragma once

#include <cmath>
#include <concepts>

namespace quorvane::MathHelpers {

inline constexpr float Epsilon = 1e-6f;
inline constexpr float Deg2Rad = 0.017453292f;
inline constexpr float Rad2Deg = 57.295776f;

/// Where the conversions below saturate: far outside any image, yet three such values still add up within an `int`.
inline constexpr int IntLimit = 1 << 29;

/// Truncates toward zero. Unlike a cast it is defined for every input: NaN gives 0, the rest saturates at IntLimit.
template <std::floating_point Real>
constexpr int TruncToInt(Real value) {
    if (value > -IntLimit && value < IntLimit)
        return static_cast<int>(value);
    return value > 0 ? IntLimit : value < 0 ? -IntLimit : 0;
}

/// The nearest integer, halves away from zero; as safe as TruncToInt.
constexpr int RoundToInt(float value) {
    // Adding in double precision is exact enough to keep 0.49999997f below 1.
    return TruncToInt(value < 0 ? value - 0.5 : value + 0.5);
}

inline int FloorToInt(float value) {
    return TruncToInt(std::floor(value));
}

/// NaN passes through.
constexpr float Clamp(float value, float min, float max) {
    return value < min ? min : value > max ? max : value;
}

inline float Abs(float value) {
    return std::fabs(value);
}
constexpr int Abs(int value) {
    return value < 0 ? -value : value;
}
/// `b` when either is NaN.
constexpr float Max(float a, float b) {
    return a > b ? a : b;
}
constexpr int Max(int a, int b) {
    return a > b ? a : b;
}
constexpr int Min(int a, int b) {
    return a < b ? a : b;
}

inline float Atan2(float y, float x) {
    return std::atan2(y, x);
}
inline float Cos(float radians) {
    return std::cos(radians);
}
inline float Sin(float radians) {
    return std::sin(radians);
}
inline float Tan(float radians) {
    return std::tan(radians);
}
inline float Sqrt(float value) {
    return std::sqrt(value);
}
inline float Exp(float value) {
    return std::exp(value);
}
/// Tolerates a cosine that rounding has pushed outside [-1, 1].
inline float Acos(float cosine) {
    return std::acos(Clamp(cosine, -1, 1));
}

} // namespace quorvane::MathHelpers
