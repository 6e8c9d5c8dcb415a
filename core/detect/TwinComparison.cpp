// Lays a point's surroundings onto its twin's mirror image at every height of a range, and weighs the best against
// the network's place.
#include "core/detect/TwinComparison.h"

#include "core/detect/Brightness.h"
#include "core/detect/FaceAxes.h"
#include "core/image/LandmarkLayout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <iterator>
#include <limits>

namespace quorvane::TwinComparison {

namespace {

using namespace LandmarkLayout;

// Each step of the search is found again between its neighbours on a grid this many times finer.
constexpr int Refinements = 2;
// Where each side's features fall between its pixels differs from the other side's, which tells their shift only to
// within that: a pixel's placement has a variance of a twelfth, on each side.
constexpr double PlacementVariance = 2.0 / 12;

/// The weighted sums over two patches from which their unlikeness follows.
struct Sums {
    double Right = 0, RightSquares = 0, Left = 0, LeftSquares = 0, Both = 0;

    void Add(double weight, double right, double left) {
        Right += weight * right;
        RightSquares += weight * right * right;
        Left += weight * left;
        LeftSquares += weight * left * left;
        Both += weight * right * left;
    }

    /// The weighted sum of squared differences of both patches once each is normalised to a weighted mean of 0 and
    /// spread of 1, so that one side lit more brightly than the other still matches it; infinite where a patch is
    /// flat. `total` is the sum of the weights.
    double Unlikeness(double total) const {
        const double rightMean = Right / total, leftMean = Left / total;
        const double rightSpread = std::sqrt(std::max(RightSquares / total - rightMean * rightMean, 0.0));
        const double leftSpread = std::sqrt(std::max(LeftSquares / total - leftMean * leftMean, 0.0));
        if (!(rightSpread > 1e-3) || !(leftSpread > 1e-3))
            return std::numeric_limits<double>::infinity();
        const double correlation = (Both / total - rightMean * leftMean) / (rightSpread * leftSpread);
        return 2 * total * (1 - correlation);
    }
};

/// The photo's brightness about the right points of some pairs and about the left ones, read once for them all.
using Planes = std::array<Brightness, 2>;

/// The samples about both points for any shift, and their unlikeness at one.
class Comparison {
public:
    Comparison(const Planes& planes, Vec2 right, Vec2 left, const FaceAxes& axes, const Setting& setting)
        : _right(right), _left(left), _axes(axes), _spacing(setting.SpacingMm * axes.PixelsPerMm),
          _acrossCount(static_cast<int>(setting.ReachAcrossMm / setting.SpacingMm)),
          _downCount(static_cast<int>(setting.ReachDownMm / setting.SpacingMm)), _planes(planes) {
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

    /// The unlikeness of both patches, the right one's moved up by half of `shift` pixels and the left one's down,
    /// each sampled from the midline outward.
    double Unlikeness(float shift) const {
        const Vec2 right = _right - _axes.Down * (shift / 2), left = _left + _axes.Down * (shift / 2);
        Sums sums;
        for (int j = -_downCount, w = 0; j <= _downCount; ++j) {
            const Vec2 down = _axes.Down * (_spacing * static_cast<float>(j));
            const Vec2 rightStart = right + down, leftStart = left + down;
            for (int i = -_acrossCount; i <= _acrossCount; ++i, ++w) {
                const Vec2 across = _axes.Across * (_spacing * static_cast<float>(i));
                sums.Add(_weights[w], _planes[0].Sample(rightStart + across), _planes[1].Sample(leftStart - across));
            }
        }
        return sums.Unlikeness(_total);
    }

    /// Unlikeness at every shift of up to `steps` samples' spacing either way, at index `steps` + the shift. Each side
    /// moves by half a spacing a step, so a column of samples every half spacing down serves every shift.
    std::vector<double> WholeSteps(int steps) const {
        const int rows = 2 * (2 * _downCount + steps) + 1;
        const int half = rows / 2;
        const int columns = 2 * _acrossCount + 1;
        std::array<std::vector<float>, 2> strips;
        for (int side = 0; side < 2; ++side) {
            const Vec2 centre = side == 0 ? _right : _left;
            const Vec2 across = side == 0 ? _axes.Across : -_axes.Across;
            strips[side].resize(static_cast<std::size_t>(rows) * columns);
            for (int r = 0; r < rows; ++r) {
                const Vec2 start = centre + _axes.Down * (_spacing / 2 * static_cast<float>(r - half));
                for (int i = 0; i < columns; ++i)
                    strips[side][static_cast<std::size_t>(r) * columns + i] =
                        _planes[side].Sample(start + across * (_spacing * static_cast<float>(i - _acrossCount)));
            }
        }
        std::vector<double> unlikeness(static_cast<std::size_t>(2 * steps + 1));
        int k = -steps;
        for (; k < steps; k += 2)
            StripsUnlikeness<2>(strips, half, k, &unlikeness[k + steps]);
        if (k == steps)
            StripsUnlikeness<1>(strips, half, k, &unlikeness[k + steps]);
        return unlikeness;
    }

private:
    /// WholeSteps' unlikeness at `Shifts` shifts from `first` on, into `out`, from strips of `columns` samples a row
    /// whose middle row is `half`. The shifts are summed side by side, each in its own order, so that none waits for
    /// another's sums.
    template <int Shifts>
    void StripsUnlikeness(const std::array<std::vector<float>, 2>& strips, int half, int first, double* out) const {
        const int columns = 2 * _acrossCount + 1;
        std::array<Sums, Shifts> sums;
        for (int j = -_downCount, w = 0; j <= _downCount; ++j) {
            // The right patch's rows are 2 j - k half spacings down, the left one's 2 j + k.
            std::array<const float*, Shifts> rightRows, leftRows;
            for (int s = 0; s < Shifts; ++s) {
                rightRows[s] = &strips[0][static_cast<std::size_t>(2 * j - (first + s) + half) * columns];
                leftRows[s] = &strips[1][static_cast<std::size_t>(2 * j + (first + s) + half) * columns];
            }
            for (int i = 0; i < columns; ++i, ++w) {
                for (int s = 0; s < Shifts; ++s)
                    sums[s].Add(_weights[w], rightRows[s][i], leftRows[s][i]);
            }
        }
        for (int s = 0; s < Shifts; ++s)
            out[s] = sums[s].Unlikeness(_total);
    }

    Vec2 _right, _left;
    FaceAxes _axes;
    float _spacing;
    int _acrossCount, _downCount;
    const Planes& _planes;
    std::vector<float> _weights;
    double _total = 0, _squares = 0;
};

/// The index of the least of the unlikenesses at shifts from -`steps` to `steps`, and that unlikeness; of equal ones,
/// the one nearest no shift, so that swapping the sides picks the mirrored one.
std::pair<int, double> Least(const std::vector<double>& unlikeness, int steps) {
    int best = 0;
    for (int k = 1; k <= steps; ++k) {
        for (const int side : {-k, k}) {
            if (unlikeness[side + steps] < unlikeness[best + steps])
                best = side;
        }
    }
    return {best, unlikeness[best + steps]};
}

/// The brightness about the right points of `pairs` and about the left ones, as far as a shifted patch reaches from
/// each along the face's axes.
Planes PlanesAbout(const FaceImage& photo, std::span<const Vec2> landmarks, std::span<const Pair> pairs,
                   const FaceAxes& axes, const Setting& setting) {
    const float across = (setting.ReachAcrossMm + setting.SpacingMm) * axes.PixelsPerMm;
    const float down = (std::abs(setting.BelowMm) + setting.ReachDownMm + setting.MostShiftMm / 2 + setting.SpacingMm) *
                       axes.PixelsPerMm;
    // A sample is read from the pixels up to one and a half beyond it, and taking the highlights out sets each pixel
    // from those within twice its radius, so the plane reaches that much further, that the samples at its edge are
    // read and opened as fully as those at its middle.
    const int highlight = static_cast<int>(setting.HighlightMm * axes.PixelsPerMm / 2);
    const float margin = static_cast<float>(3 + 2 * highlight);
    const Vec2 reach(std::abs(axes.Across.X) * across + std::abs(axes.Down.X) * down + margin,
                     std::abs(axes.Across.Y) * across + std::abs(axes.Down.Y) * down + margin);
    const auto about = [&](auto side) {
        Vec2 least = landmarks[side(pairs.front())], most = least;
        for (const Pair& pair : pairs) {
            const Vec2 point = landmarks[side(pair)];
            least = Vec2(std::min(least.X, point.X), std::min(least.Y, point.Y));
            most = Vec2(std::max(most.X, point.X), std::max(most.Y, point.Y));
        }
        Brightness plane(photo, (least + most) / 2, (most - least) / 2 + reach,
                         Comparison::BlurOf(setting.SpacingMm * axes.PixelsPerMm));
        if (setting.HighlightBetweenPixels)
            plane.RemoveSmallHighlightsBetweenPixels(highlight);
        else
            plane.RemoveSmallHighlights(highlight);
        return plane;
    };
    return {about([](const Pair& pair) { return pair.Right; }), about([](const Pair& pair) { return pair.Left; })};
}

/// Whether the pair and the pupils lie in the photo.
bool Readable(const FaceImage& photo, std::span<const Vec2> landmarks, Pair twins) {
    const auto inPhoto = [&](Vec2 point) {
        return point.X >= 0 && point.Y >= 0 && point.X <= static_cast<float>(photo.Width() - 1) &&
               point.Y <= static_cast<float>(photo.Height() - 1);
    };
    return std::ranges::all_of(std::initializer_list<int>{twins.Right, twins.Left, RightPupil, LeftPupil},
                               [&](int index) { return inPhoto(landmarks[index]); });
}

constexpr Reading Nothing{0, std::numeric_limits<float>::infinity(), 0};

Reading MeasureOn(const Planes& planes, std::span<const Vec2> landmarks, Pair twins, const FaceAxes& axes,
                  const Setting& setting) {
    constexpr Reading nothing = Nothing;
    const Vec2 below = axes.Down * (setting.BelowMm * axes.PixelsPerMm);
    Comparison comparison(planes, landmarks[twins.Right] + below, landmarks[twins.Left] + below, axes, setting);
    // Every step of the range is tried, symmetrically about no shift, so that swapping the sides finds the mirrored
    // answer; then the best is sought again between its neighbours, and its minimum is fitted by a parabola.
    const float step = comparison.Spacing();
    const int steps = static_cast<int>(std::lround(setting.MostShiftMm / setting.SpacingMm));
    std::vector<double> unlikeness = comparison.WholeSteps(steps);
    const auto [coarse, coarseLeast] = Least(unlikeness, steps);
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
    // The whole steps about the best are those already tried, which only the shifts between them add to.
    std::vector<double> finer(2 * Refinements + 1);
    for (int k = -Refinements; k <= Refinements; ++k)
        finer[k + Refinements] = k % Refinements == 0 ? unlikeness[coarse + k / Refinements + steps]
                                                      : comparison.Unlikeness(around + fine * static_cast<float>(k));
    const auto [best, least] = Least(finer, Refinements);
    if (std::abs(best) == Refinements)
        return nothing;
    const double before = finer[best + Refinements - 1], after = finer[best + Refinements + 1];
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

} // namespace

Reading Measure(const FaceImage& photo, std::span<const Vec2> landmarks, Pair twins, const Setting& setting) {
    if (!photo.IsValid() || landmarks.size() < static_cast<std::size_t>(Count) || !Readable(photo, landmarks, twins))
        return Nothing;
    const FaceAxes axes = FaceAxes::Of(landmarks);
    if (!(axes.PixelsPerMm > 0) || !std::isfinite(axes.PixelsPerMm))
        return Nothing;
    const Pair pairs[] = {twins};
    return MeasureOn(PlanesAbout(photo, landmarks, pairs, axes, setting), landmarks, twins, axes, setting);
}

std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks, std::span<const Pair> pairs,
                         const Setting& setting, Parallel* threads) {
    if (!photo.IsValid() || landmarks.size() < static_cast<std::size_t>(Count))
        return landmarks;
    const FaceAxes axes = FaceAxes::Of(landmarks);
    if (!(axes.PixelsPerMm > 0) || !std::isfinite(axes.PixelsPerMm))
        return landmarks;
    std::vector<Pair> readable;
    std::ranges::copy_if(pairs, std::back_inserter(readable),
                         [&](const Pair& pair) { return Readable(photo, landmarks, pair); });
    if (readable.empty())
        return landmarks;
    // Every pair is read from the landmarks as they came, so that no pair's move shifts another's surroundings.
    const Planes planes = PlanesAbout(photo, landmarks, readable, axes, setting);
    std::vector<Reading> readings(readable.size());
    RunParts(threads, static_cast<int>(readable.size()),
             [&](int part) { readings[part] = MeasureOn(planes, landmarks, readable[part], axes, setting); });
    for (std::size_t k = 0; k < readable.size(); ++k)
        Apply(landmarks, readable[k], readings[k]);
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
