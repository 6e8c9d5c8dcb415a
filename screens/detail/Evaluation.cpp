/*
 * Finds the frame at which a measure, or the sum of several, is largest within a clip's kept
 * range, and words a report on two such frames. MeasureKeptFrames computes the series over that
 * range, MaxPosition scans them, and MaxFrame or Describe carries the result on. Positions count
 * from the start of the kept range, so CutStart has to be added wherever an index into the whole
 * clip or a time is wanted.
 */
#include "screens/detail/Evaluation.h"

#include "core/image/NumberFormat.h"
#include "core/measures/QuorvaneMeasures.h"
#include "host/series/MeasureSeries.h"
#include "platform/system/Log.h"

#include <fmt/format.h>

#include <limits>

namespace quorvane::Evaluation {

namespace Log = platform::Log;
using NumberFormat::FixedInvariant;

namespace {

using Items = std::initializer_list<const char*>;

constexpr const char* DentalArea = "dental_area";
constexpr const char* LeftEye = "eye.left";
constexpr const char* RightEye = "eye.right";

template <class... Measures>
MeasureSeries::Result MeasureKeptFrames(const FaceClip& clip) {
    const MeasureList measures = QuorvaneMeasures::MakeList<Measures...>();
    for (const auto& measure : measures)
        measure->SetEnabled(true);
    // Position 0 of each series is the clip's frame CutStart, not its frame 0.
    return MeasureSeries::Compute(clip.Frames(), measures, clip.CutStart, clip.KeptCount());
}

/// The position in the series at which the items' sum is largest.
std::optional<int> MaxPosition(const MeasureSeries::Result& data, Items items) {
    // Stays empty when no sum ever beats minus infinity, as when no item has a series or every
    // value is NaN.
    std::optional<int> bestPosition;
    float best = -std::numeric_limits<float>::infinity();
    for (int position = 0; position < data.FrameCount; ++position) {
        std::optional<float> sum;
        for (const char* item : items) {
            // An item without a series is passed over, so with one eye missing the other decides
            // alone.
            if (const auto series = data.Series.find(item); series != data.Series.end())
                sum = sum.value_or(0) + series->second[position];
        }
        // An empty sum compares as less than any number, so it cannot win. The comparison is
        // strict, which keeps the earliest of equal frames: sums of 2, 5, 5 give position 1.
        if (sum > best) {
            best = *sum;
            bestPosition = position;
        }
    }
    return bestPosition;
}

template <class Measure>
std::optional<int> MaxFrame(const FaceClip& clip, Items items) {
    if (const auto position = MaxPosition(MeasureKeptFrames<Measure>(clip), items))
        return clip.CutStart + *position;
    Log::Warning(fmt::format("[FaceDetailView] Jump to max: no '{}' values in clip.", fmt::join(items, "/")));
    return std::nullopt;
}

std::string Ratio(float dividend, float divisor) {
    // The test also catches a NaN divisor. Areas of 120 on the left and 150 on the right give
    // ratios of 0.8 and 1.25.
    return divisor > 0 ? FixedInvariant(dividend / divisor, 3) : "n/a";
}

/// The phrases of the report about one frame.
struct FrameReport {
    std::string Where;
    std::string Dental;
    std::string Eyes;
    std::string EyesTotal;
    std::string Ratios;
};

FrameReport Describe(const FaceClip& clip, const MeasureSeries::Result& data, int position) {
    constexpr float FallbackFps = 30;
    // The time runs from the start of the whole clip, while the frame number in the text counts
    // within the kept range. With CutStart 30, position 15 and 30 frames per second, the text says
    // frame 16 but 45 / 30 = 1.5 s.
    const float seconds = static_cast<float>(clip.CutStart + position) / (clip.Fps() > 0 ? clip.Fps() : FallbackFps);
    // These lookups throw for a missing series, so all three must be present before Describe is
    // called.
    const float left = data.Series.at(LeftEye)[position];
    const float right = data.Series.at(RightEye)[position];
    return {.Where =
                fmt::format("frame {} of {}   t = {} s", position + 1, data.FrameCount, FixedInvariant(seconds, 2)),
            .Dental = "dental area: " + FixedInvariant(data.Series.at(DentalArea)[position], 1),
            .Eyes = fmt::format("eye L: {}   eye R: {}", FixedInvariant(left, 1), FixedInvariant(right, 1)),
            .EyesTotal = "   total: " + FixedInvariant(left + right, 1),
            .Ratios = fmt::format("L/R: {}   R/L: {}", Ratio(left, right), Ratio(right, left))};
}

} // namespace

std::optional<int> MaxDentalFrame(const FaceClip& clip) {
    return MaxFrame<MeasureDentalArea>(clip, {DentalArea});
}

std::optional<int> MaxOcularFrame(const FaceClip& clip) {
    return MaxFrame<MeasureEyeArea>(clip, {LeftEye, RightEye});
}

std::optional<std::string> BuildEvalReport(const FaceClip& clip) {
    const MeasureSeries::Result data = MeasureKeptFrames<MeasureDentalArea, MeasureEyeArea>(clip);
    // Stricter than MaxOcularFrame, which makes do with one eye: each half of the report quotes
    // all three series.
    if (!data.Series.contains(DentalArea) || !data.Series.contains(LeftEye) || !data.Series.contains(RightEye)) {
        Log::Warning("[FaceDetailView] Eval: dental/eye series unavailable for this clip.");
        return std::nullopt;
    }
    // If no position wins, the report describes the first kept frame instead of failing.
    const FrameReport dental = Describe(clip, data, MaxPosition(data, {DentalArea}).value_or(0));
    const FrameReport eyes = Describe(clip, data, MaxPosition(data, {LeftEye, RightEye}).value_or(0));
    return fmt::format("Max Dental Display\n{}\n{}\n{}\n{}\n\nMax Eye Opening\n{}\n{}{}\n{}\n{}", dental.Where,
                       dental.Dental, dental.Eyes, dental.Ratios, eyes.Where, eyes.Eyes, eyes.EyesTotal, eyes.Ratios,
                       eyes.Dental);
}

} // namespace quorvane::Evaluation
