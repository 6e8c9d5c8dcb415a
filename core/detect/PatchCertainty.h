// How well a least-squares comparison of two patches of a photo knows the shift it found, and that shift weighed
// against a place known otherwise.
#pragma once

#include "core/image/Vec2.h"

#include <algorithm>
#include <cmath>
#include <limits>

/// A comparison that lays one patch onto another by Gauss-Newton steps on their weighted squared difference knows its
/// shift as well as the cost is curved at its minimum, against how much of the difference is left there: sharp
/// detail that still matches once shifted pins the shift down; a flat, blurred, noisy or unlike patch does not. Its
/// variance, set against that of a place known otherwise (a network's), tells how far to move from that place towards
/// the photo's answer: the whole way on a large, sharp face, less and less as the face gets smaller or blurrier, and
/// not at all where the patches do not look alike. Nothing here is ever a step: every weight changes smoothly with
/// the comparison. Pure functions; any thread.
namespace quorvane::PatchCertainty {

/// A symmetric 2 × 2 matrix along two axes, a and d.
struct Matrix {
    double Aa = 0, Ad = 0, Dd = 0;

    [[nodiscard]] double Determinant() const { return Aa * Dd - Ad * Ad; }
};

/// What a comparison measured where it settled, both patches normalised to a weighted mean of 0 and spread of 1.
struct Comparison {
    /// The sum over samples of weight × slope × slope of the difference, per pixel of the shift: the cost's
    /// curvature.
    Matrix Curvature;
    /// The sum over samples of weight × difference², and of the weights, and of their squares.
    double Residual = 0;
    double Weights = 0;
    double SquaredWeights = 0;
    /// How many samples each independent reading of the photo feeds: more than one where the samples lie closer than
    /// the photo's pixels, or than the means that they are read from.
    double SamplesPerReading = 1;
};

/// The correlation of the two normalised patches: 1 when alike, 0 when unrelated.
[[nodiscard]] inline double Likeness(const Comparison& comparison) {
    return 1 - comparison.Residual / (2 * comparison.Weights);
}

/// Likeness that two unrelated patches reach by chance once a shift has been sought that lays them on each other
/// best: the two sides of a picture of no face that share only a gradient reached 0.33. Only what lies above it is the
/// photo's evidence.
inline constexpr double ChanceLikeness = 0.4;

/// The shift's covariance in squared pixels; infinite where the patches are no more alike than chance or the cost is
/// not curved. Each normalised patch is taken as a shared picture and noise of its own: the residual per sample is the
/// noise's variance, counted once for each independent reading. The evidence is the share of the likeness above
/// chance: only the shared part's slopes pin the shift down, which is that share of them, and as it falls the best fit
/// is the likelier to be one that chance made, another such share; so the variance grows with its square's inverse,
/// smoothly and without bound as the likeness falls to chance.
[[nodiscard]] inline Matrix Covariance(const Comparison& comparison) {
    constexpr double Infinite = std::numeric_limits<double>::infinity();
    const double likeness = Likeness(comparison);
    const double determinant = comparison.Curvature.Determinant();
    if (!(likeness > ChanceLikeness) || !(determinant > 0) || !(comparison.Weights > 0))
        return {Infinite, 0, Infinite};
    const double evidence = (likeness - ChanceLikeness) / (1 - ChanceLikeness);
    const double noise = comparison.Residual / comparison.Weights;
    // A weighted sum's variance counts each sample's weight squared; the curvature counts it once.
    const double perWeight = comparison.SquaredWeights / comparison.Weights;
    const double scale = noise * perWeight * std::max(comparison.SamplesPerReading, 1.0) / (evidence * evidence);
    const Matrix& h = comparison.Curvature;
    return {scale * h.Dd / determinant, -scale * h.Ad / determinant, scale * h.Aa / determinant};
}

/// The shift that the photo's `shift` (from the other place, which lies at no shift), known with covariance `photo`,
/// and the other place, known with variance `prior` along every axis, give together, each weighed by the inverse of
/// its variance: prior × (prior + photo)⁻¹ × shift.
[[nodiscard]] inline Vec2 Weighed(Vec2 shift, const Matrix& photo, double prior) {
    const Matrix sum{photo.Aa + prior, photo.Ad, photo.Dd + prior};
    const double determinant = sum.Determinant();
    if (!(prior > 0) || !(determinant > 0) || !std::isfinite(determinant))
        return {};
    const double a = shift.X, d = shift.Y;
    return Vec2(static_cast<float>(prior * (sum.Dd * a - sum.Ad * d) / determinant),
                static_cast<float>(prior * (sum.Aa * d - sum.Ad * a) / determinant));
}

} // namespace quorvane::PatchCertainty
