// The landmarks between which each distance runs, and its line in the statistics.
#include "core/measures/DistanceMeasures.h"

#include "core/image/LandmarkLayout.h"
#include "core/image/NumberFormat.h"
#include "core/measures/FaceMeasureContext.h"

#include <cmath>

namespace quorvane {
namespace {

using namespace LandmarkLayout;

// Turns pairs of landmarks into millimetre distances and, on request, arrows and statistics lines.
// Each Calc first checks that the landmark list is complete, because this helper indexes it
// unchecked. The distances are then taken whatever the switches say; the switches decide only what
// is drawn and reported. The last argument picks the label's place, and the default colour leaves
// the choice to the context.
float Between(FaceMeasureContext& ctx, int from, int to, bool render, std::string_view dir) {
    return ctx.Measure(ctx.Landmarks()[from], ctx.Landmarks()[to], render, FaceMeasureContext::DefaultColor, dir);
}

} // namespace

MeasureFAI::MeasureFAI() : FaceMeasureBase(Views::Frontal, {{"fai"}}) {}

MeasureValues MeasureFAI::Calc(FaceMeasureContext& ctx, bool render) const {
    if (!ctx.HasAllLandmarks())
        return {};
    // One switch governs both arrows, the image label and the statistics line.
    const bool show = render && IsEnabled("fai");
    const float right = Between(ctx, RightEyeInner, RightMouthCorner, show, "l");
    const float left = Between(ctx, LeftEyeInner, LeftMouthCorner, show, "r");
    // The absolute difference hides which side is longer: 62.5 mm on the right and 60 mm on the
    // left give 2.5, and so does the reverse.
    const float index = std::fabs(right - left);
    if (show) {
        ctx.WriteImageLabel("FAI=" + NumberFormat::Fixed(index, 2));
        Report(ctx, {{"fai", "fai: ", index, 2, ""}});
    }
    return {{"fai", index}};
}

MeasureOCE::MeasureOCE() : FaceMeasureBase(Views::Frontal, {{"oce.l"}, {"oce.r"}}) {}

MeasureValues MeasureOCE::Calc(FaceMeasureContext& ctx, bool render) const {
    if (!ctx.HasAllLandmarks())
        return {};
    const float right = Between(ctx, RightMouthCorner, LowerLipMiddle, render && IsEnabled("oce.r"), "l");
    const float left = Between(ctx, LeftMouthCorner, LowerLipMiddle, render && IsEnabled("oce.l"), "r");
    // ReportIfAnyEnabled looks only at the switches, so the render test has to stay here or a
    // silent run would still append lines.
    if (render)
        ReportIfAnyEnabled(ctx, {{"oce.r", "oce.r: ", right, 1, " mm"}, {"oce.l", "oce.l: ", left, 1, " mm"}});
    // The values follow the item list, left first, although the statistics print the right side
    // first.
    return {{"oce.l", left}, {"oce.r", right}};
}

MeasureNoseFrontal::MeasureNoseFrontal() : FaceMeasureBase(Views::Frontal, {{"nose.alar"}, {"nose.nostril"}}) {}

MeasureValues MeasureNoseFrontal::Calc(FaceMeasureContext& ctx, bool render) const {
    if (!ctx.HasAllLandmarks())
        return {};
    const float alar = Between(ctx, RightNoseWing, LeftNoseWing, render && IsEnabled("nose.alar"), "s");
    const float nostril = Between(ctx, RightNostril, LeftNostril, render && IsEnabled("nose.nostril"), "s");
    if (render)
        ReportIfAnyEnabled(
            ctx, {{"nose.alar", "alar:    ", alar, 1, " mm"}, {"nose.nostril", "nostril: ", nostril, 1, " mm"}});
    return {{"nose.alar", alar}, {"nose.nostril", nostril}};
}

SingleDistanceMeasure::SingleDistanceMeasure(const std::string& item, int fromLandmark, int toLandmark)
    : FaceMeasureBase(Views::Frontal, {{item}}), _fromLandmark(fromLandmark), _toLandmark(toLandmark) {}

MeasureValues SingleDistanceMeasure::Calc(FaceMeasureContext& ctx, bool render) const {
    if (!ctx.HasAllLandmarks())
        return {};
    // Relies on the single item that the constructor put in Items; emptying that public list would
    // leave front() without an element. The item's name serves as value key and as caption.
    const MeasureItemInfo& item = Items.front();
    const bool show = render && item.Enabled;
    const float distance = Between(ctx, _fromLandmark, _toLandmark, show, "r");
    if (show)
        Report(ctx, {{item.Name, item.Name + ": ", distance, 1, " mm"}});
    return {{item.Name, distance}};
}

MeasureIntercanthalDistance::MeasureIntercanthalDistance() : SingleDistanceMeasure("id", RightEyeInner, LeftEyeInner) {}

MeasureMouthLength::MeasureMouthLength() : SingleDistanceMeasure("ml", RightInnerMouthCorner, LeftInnerMouthCorner) {}

MeasureOuterEyeCorners::MeasureOuterEyeCorners() : SingleDistanceMeasure("oe", RightEyeOuter, LeftEyeOuter) {}

} // namespace quorvane
