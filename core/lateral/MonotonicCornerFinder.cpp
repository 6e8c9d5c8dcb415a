// Scores turns and curvature at several scales and keeps the best corners.
#include "core/lateral/MonotonicCornerFinder.h"

#include "core/image/MathHelpers.h"
#include "core/lateral/PeakFinder.h"
#include "core/lateral/SavitzkyGolay.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <utility>

namespace quorvane::MonotonicCornerFinder {
namespace {

constexpr int MinSamples = 7;
constexpr int ExtremumClearance = 6;
constexpr int MinSuppressionRadius = 8;

using Series = std::vector<double>;

struct Candidate {
    int Position = 0;
    double Score = 0;
};

int EnsureOdd(int k) {
    return std::max(k, 3) | 1;
}

int Sign(double value) {
    return (value > 0) - (value < 0);
}

double Norm(double value, double max) {
    return max <= 0 ? 0 : value / max;
}

double MaxOf(const Series& values) {
    return values.empty() ? -HUGE_VAL : std::ranges::max(values);
}

double Percentile(Series values, double percentile) {
    if (values.empty())
        return 0;
    std::ranges::sort(values);
    const auto last = static_cast<double>(values.size() - 1);
    const double position = percentile / 100 * last;
    const auto at = [&](double index) { return values[MathHelpers::TruncToInt(std::clamp(index, 0.0, last))]; };
    const double below = std::floor(position);
    return at(below) + (position - below) * (at(std::ceil(position)) - at(below));
}

Series AngleChange(const Series& theta, int halfWindow) {
    Series change(theta.size());
    for (int i = halfWindow; i + halfWindow < std::ssize(theta); ++i)
        change[i] = std::fabs(theta[i + halfWindow] - theta[i - halfWindow]);
    return change;
}

/// The positions that are steep enough and lie in a run of one sign. Runs wrap around the ends of the series.
std::vector<int> MonotonicPositions(const Series& slope, const Parameters& parameters) {
    const int n = static_cast<int>(slope.size());
    const int halfRun = std::max(1, parameters.MinRun / 2);
    std::vector<int> positions;
    for (int i = 0; i < n; ++i) {
        bool valid = std::fabs(slope[i]) >= parameters.DxTol;
        for (int offset = -halfRun; valid && offset <= halfRun; ++offset)
            valid = Sign(slope[((i + offset) % n + n) % n]) == Sign(slope[i]);
        if (valid)
            positions.push_back(i);
    }
    return positions;
}

/// The peaks among the valid positions that reach both the given percentile of those and `minHeight`.
PeakFinder::Peaks PeaksAmong(const Series& series, std::span<const int> valid, double percentile, double minHeight,
                             int distance) {
    Series masked(series.size());
    Series validValues;
    for (const int i : valid) {
        masked[i] = series[i];
        validValues.push_back(series[i]);
    }
    return PeakFinder::FindPeaks(masked, std::max(Percentile(std::move(validValues), percentile), minHeight), distance);
}

void AddCandidatesOfScale(std::span<const double> x, int window, const Parameters& parameters,
                          std::vector<Candidate>& candidates) {
    const Series d1 = SavitzkyGolay::Filter(x, window, parameters.PolyOrder, 1);
    const Series d2 = SavitzkyGolay::Filter(x, window, parameters.PolyOrder, 2);
    Series theta(x.size()), kappa(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        theta[i] = std::atan(d1[i]);
        kappa[i] = std::fabs(d2[i]) / std::pow(d1[i] * d1[i] + 1, 1.5);
    }

    std::map<int, double> scores;
    const auto addScores = [&scores](const PeakFinder::Peaks& peaks, double weight) {
        const double highest = MaxOf(peaks.Heights);
        for (std::size_t i = 0; i < peaks.Positions.size(); ++i)
            scores[peaks.Positions[i]] += weight * Norm(peaks.Heights[i], highest);
    };
    const std::vector<int> valid = MonotonicPositions(d1, parameters);
    const double minAngle = parameters.AngleMinDeg * MathHelpers::Deg2Rad;
    addScores(
        PeaksAmong(AngleChange(theta, window / 2), valid, parameters.AnglePercentile, minAngle, parameters.DistancePx),
        parameters.MixWeightAngle);
    addScores(PeaksAmong(kappa, valid, parameters.KappaPercentile, 0, parameters.DistancePx),
              1 - parameters.MixWeightAngle);

    for (const auto& [position, score] : scores)
        candidates.push_back({position, score});
}

bool IsNearAny(int position, std::span<const int> others, int radius) {
    return std::ranges::any_of(others, [=](int other) { return std::abs(position - other) <= radius; });
}

std::vector<int> NmsKeepBest(std::vector<Candidate> candidates, int radius) {
    std::ranges::stable_sort(candidates, std::greater(), &Candidate::Score);
    std::vector<int> kept;
    for (const Candidate& candidate : candidates)
        if (!IsNearAny(candidate.Position, kept, radius))
            kept.push_back(candidate.Position);
    std::ranges::sort(kept);
    return kept;
}

} // namespace

std::vector<int> FindMonotonicCorners(std::span<const double> sagittalX, const Parameters& parameters,
                                      std::span<const int> excludeExtrema) {
    if (sagittalX.size() < MinSamples)
        return {};

    std::vector<Candidate> candidates;
    for (const int scale : parameters.Scales)
        if (const int window = EnsureOdd(scale); window < std::ssize(sagittalX))
            AddCandidatesOfScale(sagittalX, window, parameters, candidates);
    std::erase_if(candidates,
                  [&](const Candidate& c) { return IsNearAny(c.Position, excludeExtrema, ExtremumClearance); });
    return NmsKeepBest(std::move(candidates), std::max(MinSuppressionRadius, parameters.DistancePx / 2));
}

} // namespace quorvane::MonotonicCornerFinder
