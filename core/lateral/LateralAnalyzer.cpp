// Chains segmentation, the search for extremes and corners, and the landmark rules.
#include "core/lateral/LateralAnalyzer.h"

#include "core/image/MathHelpers.h"
#include "core/lateral/LateralLandmarkFinder.h"
#include "core/lateral/MonotonicCornerFinder.h"
#include "core/lateral/PeakFinder.h"
#include "core/lateral/SagittalProfile.h"

namespace quorvane::LateralAnalyzer {
namespace {

// Runs the profile analysis as a chain in which each step needs the one before: mask, profile
// line, shifted line, extremes of its x, corners, landmarks. A missing mask or an empty line ends
// it early with no result. Positions found in the series index the shifted x and the unshifted
// rows alike, so these must keep the same length and order.
std::vector<int> FindCorners(std::span<const double> x, std::span<const int> maxima, std::span<const int> minima) {
    // Maxima come first and minima after them, so the joined list is not in row order.
    std::vector<int> extrema(maxima.begin(), maxima.end());
    extrema.insert(extrema.end(), minima.begin(), minima.end());
    const MonotonicCornerFinder::Parameters parameters{.Scales = {9, 13, 17},
                                                       .PolyOrder = 2,
                                                       .DxTol = 0.035,
                                                       .MinRun = 10,
                                                       .DistancePx = 32,
                                                       .AnglePercentile = 93,
                                                       .AngleMinDeg = 16,
                                                       .KappaPercentile = 92,
                                                       .MixWeightAngle = 0.75};
    return MonotonicCornerFinder::FindMonotonicCorners(x, parameters, extrema);
}

} // namespace

std::optional<Result> Analyze(IQuorvaneInference& inference, const FaceImage& croppedLateralImage,
                              std::span<const Vec2> frontalLandmarksInCropSpace) {
    const auto mask = SagittalProfile::ProcessImage(inference, croppedLateralImage);
    if (!mask)
        return std::nullopt;
    const auto profile =
        SagittalProfile::ExtractSagittalProfile(*mask, croppedLateralImage.Width(), croppedLateralImage.Height());
    if (profile.X.empty())
        return std::nullopt;

    // The search runs on shifted x, while the result keeps the profile line unshifted.
    const auto shifted = SagittalProfile::ShiftSagittalProfile(profile.X);
    const std::vector<double> series(shifted.X.begin(), shifted.X.end());
    const std::vector<int> maxima = PeakFinder::FindPeaks(series).Positions;
    const std::vector<int> minima = PeakFinder::FindMinimaIndices(series);

    // Filled before the landmark search, which reads its rows from here.
    Result result{.SagittalX = {profile.X.begin(), profile.X.end()}, .SagittalY = {profile.Y.begin(), profile.Y.end()}};
    // The finder adds the shift back, so landmarks and profile line share the crop's coordinates:
    // with a shift of 300, a shifted x of 12 returns as 312. The shift loses its fraction on the
    // way in.
    result.LateralLandmarks = LateralLandmarkFinder::FindLateralLandmarks(
        shifted.X, result.SagittalY, maxima, minima, FindCorners(series, maxima, minima),
        MathHelpers::TruncToInt(shifted.Shift), frontalLandmarksInCropSpace);
    return result;
}

} // namespace quorvane::LateralAnalyzer
