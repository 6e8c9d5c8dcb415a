// Finds where a profile turns sharply while it keeps moving in one direction, as below the nose and at the chin.
#pragma once

#include <span>
#include <vector>

namespace quorvane::MonotonicCornerFinder {

/// Lengths are in samples.
struct Parameters {
    /// The smoothing windows at which corners are sought.
    std::vector<int> Scales;
    int PolyOrder = 0;
    /// The least slope that counts as moving.
    double DxTol = 0;
    /// The length of the run around a corner on which the slope keeps its sign.
    int MinRun = 0;
    /// The least distance between the peaks of one scale; corners end up more than half of it apart.
    int DistancePx = 0;
    /// A sharp turn reaches both this percentile of all turns and AngleMinDeg.
    double AnglePercentile = 0;
    double AngleMinDeg = 0;
    /// A high curvature reaches this percentile.
    double KappaPercentile = 0;
    /// The share of the turn in a corner's score; the rest is the curvature's.
    double MixWeightAngle = 0;
};

/// Increasing positions in `sagittalX`, none of them within 6 samples of one in `excludeExtrema`.
std::vector<int> FindMonotonicCorners(std::span<const double> sagittalX, const Parameters& parameters,
                                      std::span<const int> excludeExtrema);

} // namespace quorvane::MonotonicCornerFinder
