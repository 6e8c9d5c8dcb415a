// Reports the position of the pupils and the head pose.
#include "core/measures/PlacementMeasures.h"

#include "core/face/PupilScale.h"
#include "core/face/QuorvaneConstants.h"
#include "core/measures/FaceMeasureContext.h"

namespace quorvane {

// Gives two measures that accept frontal and lateral views: one for tilt, pupil distance and
// scale, the other for the head pose. Both return all their values whatever is enabled; rendering
// only adds the report and, for the position, the midline.
MeasurePosition::MeasurePosition() : FaceMeasureBase(Views::Both, {{"tilt"}, {"px2mm"}, {"pd"}}) {}

MeasureValues MeasurePosition::Calc(FaceMeasureContext& ctx, bool render) const {
    using namespace QuorvaneConstants;
    const float tilt = ctx.CalcFaceRotationDeg();
    // Without all landmarks a constant stands in for the distance. The scale then does not follow
    // from it, but is the fixed lateral one.
    const float pd = ctx.HasAllLandmarks() ? ComputePupillaryDistance(ctx.Landmarks()) : StyleganPupilDist;
    // This is the scale by the current setting, which need not be the one stored with the image.
    const float px2mm = ctx.HasAllLandmarks() && !ctx.IsLateral() ? Pix2mmFromPupillaryDistance(pd) : LateralPix2mm;

    // The midline hangs on the tilt item alone.
    if (render && IsEnabled("tilt")) {
        const auto [start, end] = ctx.CalcBisect();
        ctx.DrawLine(start, end, BisectColor, 1);
    }
    if (render)
        ReportIfAnyEnabled(ctx, {{"tilt", "tilt:   ", tilt, 2, "°"},
                                 {"pd", "pd:     ", pd, 0, " px"},
                                 {"px2mm", "px2mm:  ", px2mm, 3, ""}});
    return {{"tilt", tilt}, {"px2mm", px2mm}, {"pd", pd}};
}

MeasurePose::MeasurePose() : FaceMeasureBase(Views::Both, {{"pitch"}, {"roll"}, {"yaw"}}) {}

MeasureValues MeasurePose::Calc(FaceMeasureContext& ctx, bool render) const {
    // The pose is read in the order yaw, pitch, roll, unlike the order of the items. A pose of
    // {12, -3} gives yaw 12, pitch -3 and roll 0.
    const auto angle = [&pose = ctx.HeadPose()](std::size_t index) { return index < pose.size() ? pose[index] : 0; };
    const float yaw = angle(0);
    const float pitch = angle(1);
    const float roll = angle(2);
    if (render)
        ReportIfAnyEnabled(
            ctx,
            {{"pitch", "pitch: ", pitch, 2, "°"}, {"roll", "roll:  ", roll, 2, "°"}, {"yaw", "yaw:   ", yaw, 2, "°"}});
    return {{"pitch", pitch}, {"roll", roll}, {"yaw", yaw}};
}

} // namespace quorvane
