/*
 * Turns the open item into CSV text by one of two routes. A side profile gives a table of points
 * taken from the current frame's analysis alone; otherwise the selected measures are computed over
 * the frames that the clip's cut keeps.
 */
#include "screens/detail/MeasuresCsv.h"

#include "core/image/NumberFormat.h"
#include "core/lateral/LateralChartRenderer.h"
#include "host/series/MeasureSeries.h"

#include <fmt/format.h>

#include <algorithm>

namespace quorvane {

namespace {

constexpr const auto& LateralLandmarkNames = LateralChartRenderer::LandmarkNames;

std::string LateralRow(Vec2 point, std::string_view name) {
    return fmt::format("{},{},{}\n", NumberFormat::TrimmedInvariant(point.Y, 4),
                       NumberFormat::TrimmedInvariant(point.X, 4), name);
}

std::string_view NameAt(Vec2 point, std::span<const Vec2> landmarks) {
    // The match is exact, so a line point gets a name only when a landmark has the very same
    // coordinates; the first such landmark wins.
    const auto found = std::ranges::find_if(landmarks, [&](Vec2 at) { return at.X == point.X && at.Y == point.Y; });
    return found != landmarks.end() ? LateralLandmarkNames[found - landmarks.begin()] : "";
}

} // namespace

std::string BuildMeasuresCsv(const ShownItem& item, MeasureSelection& selection) {
    if (!item.Clip())
        return "";
    if (item.IsLateral())
        return BuildLateralCsv(*item.Frame().Analysis);

    const FaceClip& clip = *item.Clip();
    // The items' flags may still be set for a lateral view, so they are worked out for a frontal
    // one before the computation.
    selection.ApplyAllItemStates(false);
    const auto data = MeasureSeries::Compute(clip.Frames(), selection.Measures(), clip.CutStart, clip.KeptCount());
    return MeasureSeries::ToCsv(data, clip.Fps(), clip.CutStart);
}

std::string BuildLateralCsv(const FaceAnalysisMeta& analysis) {
    // Cut to the shorter of the two lists, so that an index into the landmarks is valid for the
    // names too.
    const auto landmarks = std::span(analysis.LateralLandmarks)
                               .first(std::min(analysis.LateralLandmarks.size(), LateralLandmarkNames.size()));
    std::string csv = "y,x,landmark\n";
    if (!analysis.SagittalX.empty() && analysis.SagittalX.size() == analysis.SagittalY.size()) {
        for (std::size_t index = 0; index < analysis.SagittalX.size(); ++index) {
            const Vec2 point{analysis.SagittalX[index], analysis.SagittalY[index]};
            csv += LateralRow(point, NameAt(point, landmarks));
        }
    } else {
        for (std::size_t index = 0; index < landmarks.size(); ++index)
            csv += LateralRow(landmarks[index], LateralLandmarkNames[index]);
    }
    return csv;
}

} // namespace quorvane
