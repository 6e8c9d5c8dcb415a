// Measures the brows' heights and draws a level line outward from each.
#include "core/measures/MeasureBrows.h"

#include "core/image/LandmarkLayout.h"
#include "core/image/MathHelpers.h"
#include "core/measures/FaceMeasureContext.h"

namespace quorvane {
namespace {

// Compares the heights of the two mid-brow landmarks after taking out the face's tilt, and returns
// the gap in millimetres whether or not it is drawn.
constexpr int ArrowThickness = 2;

void DrawRayToEdge(FaceMeasureContext& ctx, Vec2 start, float angleDeg) {
    // LineToEdge may yield no point, in which case no arrow is drawn.
    if (const auto edge = ctx.LineToEdge(start, angleDeg))
        ctx.DrawArrow(start, *edge, MeasureBrows::ArrowColor, ArrowThickness, false, true);
}

} // namespace

MeasureBrows::MeasureBrows() : FaceMeasureBase(Views::Frontal, {{"brow.d"}}) {}

MeasureValues MeasureBrows::Calc(FaceMeasureContext& ctx, bool render) const {
    using namespace MathHelpers;
    if (!ctx.HasAllLandmarks())
        return {};
    const Vec2 right = ctx.Landmarks()[LandmarkLayout::RightMidBrow];
    const Vec2 left = ctx.Landmarks()[LandmarkLayout::LeftMidBrow];
    const float tiltDeg = ctx.CalcFaceRotationDeg();
    // The tilt accounts for a rise of dX * tan(tilt) between the brows, so only the rest counts:
    // with dX 200, dY 10 and a tangent of 0.05, 10 - 10 leaves 0.
    const float difference = Abs((left.Y - right.Y) - (left.X - right.X) * Tan(tiltDeg * Deg2Rad)) * ctx.Pix2mm();
    if (render && IsEnabled("brow.d")) {
        DrawRayToEdge(ctx, right, tiltDeg + 180);
        DrawRayToEdge(ctx, left, tiltDeg);
        Report(ctx, {{"brow.d", "d.brow: ", difference, 2, " mm"}});
    }
    return {{"brow.d", difference}};
}

} // namespace quorvane
