// Lays a point's surroundings onto its twin's mirror image at every height of a range, and weighs the best against
// the network's place.
#include "core/detect/TwinComparison.h"

#include "core/detect/Brightness.h"
#include "core/detect/FaceAxes.h"
#include "core/image/LandmarkLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace quorvane::TwinComparison {

namespace {

using namespace LandmarkLayout;

// Each step of the search is found again between its neighbours on a grid this many times finer.
constexpr int Refinements = 4;
// Where each side's features fall between its pixels differs from the other side's, which tells their shift only to
// within that: a pixel's placement has a variance of a twelfth, on each side.
constexpr double PlacementVariance = 2.0 / 12;

/// The samples about both points for any shift, and their unlikeness at one.
class Comparison {
public:
    Comparison(const FaceImage& photo, Vec2 right, Vec2 left, const FaceAxes& axes, const Setting& setting)
        : _right(right), _left(left), _axes(axes), _spacing(setting.SpacingMm * axes.PixelsPerMm),
          _acrossCount(static_cast<int>(setting.ReachAcrossMm / setting.SpacingMm)),
          _downCount(static_cast<int>(setting.ReachDownMm / setting.SpacingMm)),
          _planes(MakePlanes(photo, right, left, axes, setting)) {
        const float acrossSigma = setting.SigmaAcrossMm / setting.SpacingMm;
        const float downSigma = setting.SigmaDownMm / setting.SpacingMm;
        for (int j = -_downCount; j <= _downCount; ++j) {
            for (int i = -_acrossCount; i <= _acrossCount; ++i) {
                const auto a = static_cast<float>(i) / acrossSigma, d = static_cast<float>(j) / downSigma;
                _weights.push_back(std::exp(-(a * a + d * d) / 2));
            }
        }
        for (const float weight : _weights) {
            _total += weight;
            _squares += static_cast<double>(weight) * weight;
        }
    }

    /// Pixels between samples.
    float Spacing() const { return _spacing; }
    /// Each sample is the mean of a square of (2 × this + 1) pixels about it: wide enough that it does not alias, and
    /// never a single pixel, whose noise would make the fit rough between whole pixels.
    static int BlurOf(float spacing) { return std::max(1, static_cast<int>(spacing / 2)); }
    /// How many times over the samples read the same pixels' noise: once a square of the blur.
    float Repeats() const {
        const auto square = static_cast<float>(2 * BlurOf(_spacing) + 1);
        return std::max(1.0f, square * square / (_spacing * _spacing));
    }
    double TotalWeight() const { return _total; }
    /// The weights' own weighted mean, which their sum of squares over their sum gives.
    double MeanWeight() const { return _squares / _total; }

    /// The weighted sum of squared differences of both normalised patches, the right one's moved up by half of
    /// `shift` pixels and the left one's down; infinite where a patch is flat.
    double Unlikeness(float shift) {
        if (!Cut(0, _right - _axes.Down * (shift / 2), _axes.Across, _rightSamples) ||
            !Cut(1, _left + _axes.Down * (shift / 2), -_axes.Across, _leftSamples))
            return std::numeric_limits<double>::infinity();
        double sum = 0;
        for (std::size_t k = 0; k < _weights.size(); ++k) {
            const double difference = _rightSamples[k] - _leftSamples[k];
            sum += _weights[k] * difference * difference;
        }
        return sum;
    }

private:
    static std::array<Brightness, 2> MakePlanes(const FaceImage& photo, Vec2 right, Vec2 left, const FaceAxes& axes,
                                                const Setting& setting) {
        const float spacing = setting.SpacingMm * axes.PixelsPerMm;
        const int blur = BlurOf(spacing);
        const float radius = std::hypot(setting.ReachAcrossMm + setting.SpacingMm,
                                        setting.ReachDownMm + setting.MostShiftMm / 2 + setting.SearchStepMm) *
                                 axes.PixelsPerMm +
                             2;
        return {Brightness(photo, right, radius, blur), Brightness(photo, left, radius, blur)};
    }

    /// Fills `samples` about `centre`, from the midline outward along `across`, and normalises them to a weighted
    /// mean of 0 and spread of 1, so that one side lit more brightly than the other still matches it.
    bool Cut(int plane, Vec2 centre, Vec2 across, std::vector<float>& samples) const {
        samples.clear();
        double sum = 0, square = 0;
        for (int j = -_downCount, k = 0; j <= _downCount; ++j) {
            const Vec2 start = centre + _axes.Down * (_spacing * static_cast<float>(j));
            for (int i = -_acrossCount; i <= _acrossCount; ++i, ++k) {
                const float value = _planes[plane].Sample(start + across * (_spacing * static_cast<float>(i)));
                samples.push_back(value);
                sum += _weights[k] * value;
                square += static_cast<double>(_weights[k]) * value * value;
            }
        }
        const double mean = sum / _total;
        const double spread = std::sqrt(std::max(square / _total - mean * mean, 0.0));
        if (!(spread > 1e-3))
            return false;
        for (float& value : samples)
            value = static_cast<float>((value - mean) / spread);
        return true;
    }

    Vec2 _right, _left;
    FaceAxes _axes;
    float _spacing;
    int _acrossCount, _downCount;
    std::array<Brightness, 2> _planes;
    std::vector<float> _weights, _rightSamples, _leftSamples;
    double _total = 0, _squares = 0;
};

/// The shift of least unlikeness among `steps` on each side of `centre`, `step` pixels apart, and its index.
std::pair<int, double> Least(Comparison& comparison, float centre, float step, int steps,
                             std::vector<double>& unlikeness) {
    unlikeness.resize(static_cast<std::size_t>(2 * steps + 1));
    for (int k = -steps; k <= steps; ++k)
        unlikeness[k + steps] = comparison.Unlikeness(centre + step * static_cast<float>(k));
    // Of equal ones, the one nearest no shift, so that swapping the sides picks the mirrored one.
    int best = 0;
    for (int k = 1; k <= steps; ++k) {
        for (const int side : {-k, k}) {
            if (unlikeness[side + steps] < unlikeness[best + steps])
                best = side;
        }
    }
    return {best, unlikeness[best + steps]};
}

} // namespace

Reading Measure(const FaceImage& photo, std::span<const Vec2> landmarks, Pair twins, const Setting& setting) {
    constexpr Reading nothing{0, std::numeric_limits<float>::infinity(), 0};
    if (!photo.IsValid() || landmarks.size() < static_cast<std::size_t>(Count))
        return nothing;
    const FaceAxes axes = FaceAxes::Of(landmarks);
    if (!(axes.PixelsPerMm > 0) || !std::isfinite(axes.PixelsPerMm))
        return nothing;
    const auto inPhoto = [&](Vec2 point) {
        return point.X >= 0 && point.Y >= 0 && point.X <= static_cast<float>(photo.Width() - 1) &&
               point.Y <= static_cast<float>(photo.Height() - 1);
    };
    for (const int index : {twins.Right, twins.Left, RightPupil, LeftPupil}) {
        if (!inPhoto(landmarks[index]))
            return nothing;
    }

    Comparison comparison(photo, landmarks[twins.Right], landmarks[twins.Left], axes, setting);
    // Every step of the range is tried, symmetrically about no shift, so that swapping the sides finds the mirrored
    // answer; then the best is sought again between its neighbours, and its minimum is fitted by a parabola.
    const float step = setting.SearchStepMm * axes.PixelsPerMm;
    const int steps = static_cast<int>(std::lround(setting.MostShiftMm / setting.SearchStepMm));
    std::vector<double> unlikeness;
    const auto [coarse, coarseLeast] = Least(comparison, 0, step, steps, unlikeness);
    // A best shift at the range's end lies beyond it, where the surroundings no longer stand for the point.
    if (!std::isfinite(coarseLeast) || std::abs(coarse) == steps)
        return nothing;
    // How sharply the fit worsens about its best, over a whole step: the photo's noise makes it rough between the
    // fine steps, which would make it look sharper than it is.
    const double coarseBend = unlikeness[coarse + steps - 1] - 2 * coarseLeast + unlikeness[coarse + steps + 1];
    if (!(coarseBend > 0))
        return nothing;
    const float fine = step / Refinements;
    const float around = step * static_cast<float>(coarse);
    const auto [best, least] = Least(comparison, around, fine, Refinements, unlikeness);
    if (std::abs(best) == Refinements)
        return nothing;
    const double before = unlikeness[best + Refinements - 1], after = unlikeness[best + Refinements + 1];
    const double bend = before - 2 * least + after;
    if (!(bend > 0))
        return nothing;
    const auto shift = static_cast<float>(around + fine * (best + (before - after) / (2 * bend)));

    // The spread of the shift: the differences' own variance at the best fit, over how sharply the fit worsens about
    // it. Samples closer than their squares read the same pixels again, so they count as one a square.
    const double residual = least / comparison.TotalWeight();
    const double curvature = coarseBend / (static_cast<double>(step) * step);
    const double variance =
        2 * residual * comparison.MeanWeight() * comparison.Repeats() / curvature + PlacementVariance;
    const double networkVariance = std::pow(setting.NetworkSpreadMm * axes.PixelsPerMm, 2);
    // Surroundings that hardly correlate with their twin's mirror image, as where one side is hidden or the picture is
    // of no face, are no likeness of it, however sharp their best fit: their share falls smoothly to none.
    const double likeness = 1 - residual / 2;
    const double alike =
        std::clamp((likeness - setting.LeastLikeness) / (setting.FullLikeness - setting.LeastLikeness), 0.0, 1.0);
    return {shift, static_cast<float>(std::sqrt(variance)),
            static_cast<float>(alike * networkVariance / (networkVariance + variance))};
}

std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks, std::span<const Pair> pairs,
                         const Setting& setting, Parallel* threads) {
    if (landmarks.size() < static_cast<std::size_t>(Count))
        return landmarks;
    // Every pair is read from the landmarks as they came, so that no pair's move shifts another's surroundings.
    std::vector<Reading> readings(pairs.size());
    RunParts(threads, static_cast<int>(pairs.size()),
             [&](int part) { readings[part] = Measure(photo, landmarks, pairs[part], setting); });
    for (std::size_t k = 0; k < pairs.size(); ++k)
        Apply(landmarks, pairs[k], readings[k]);
    return landmarks;
}

void Apply(std::vector<Vec2>& landmarks, Pair twins, const Reading& reading) {
    if (!(reading.Weight > 0) || landmarks.size() < static_cast<std::size_t>(Count))
        return;
    const Vec2 half = FaceAxes::Of(landmarks).Down * (reading.Shift * reading.Weight / 2);
    landmarks[twins.Right] = landmarks[twins.Right] - half;
    landmarks[twins.Left] = landmarks[twins.Left] + half;
}

} // namespace quorvane::TwinComparison
