// Measures, fills and reports the mouth's and the eyes' openings.
#include "core/measures/AreaMeasures.h"

#include "core/image/LandmarkLayout.h"
#include "core/image/MathHelpers.h"
#include "core/image/NumberFormat.h"
#include "core/measures/FaceMeasureContext.h"
#include "core/render/FaceRenderer.h"

#include <cmath>
#include <span>

namespace quorvane {
namespace {

constexpr float FillAlpha = 0.4f;

using namespace LandmarkLayout;

// From the middle of a lower lid to the bottom-left corner of that eye's label.
constexpr Vec2 RightLabelOffset{-120, 24};
constexpr Vec2 LeftLabelOffset{-30, 24};

/// Unlike an eye, a half is measured on its unrounded vertices.
float HalfArea(FaceMeasureContext& ctx, std::span<const Vec2> poly, Vec2 p1, Vec2 p2, bool imageLeft, bool render,
               Rgba32 color) {
    const std::vector<Vec2> half = FaceMeasureContext::ClipPolygonToSide(poly, p1, p2, imageLeft);
    if (half.size() < 3)
        return 0;
    if (render)
        ctx.MeasurePolygon(half, true, color, FillAlpha);
    const double mm2 = FaceMeasureContext::PolygonAreaPx(half) * ctx.Pix2mm() * ctx.Pix2mm();
    return mm2 >= MeasureDentalArea::MinAreaMm2 ? static_cast<float>(mm2) : 0;
}

void DrawEyeLabel(FaceMeasureContext& ctx, Vec2 bottomLeft, const std::string& side, float area, Rgba32 color) {
    FaceRenderer::DrawText(ctx.ToImage(), {MathHelpers::RoundToInt(bottomLeft.X), ctx.BLY(bottomLeft.Y)},
                           side + " " + NumberFormat::Fixed(area, 1), color, FaceRenderer::TEXT_SIZE_MEASURE, true);
}

} // namespace

MeasureDentalArea::MeasureDentalArea()
    : FaceMeasureBase(Views::Frontal,
                      {{"dental_area"}, {"dental_left"}, {"dental_right"}, {"dental_ratio"}, {"dental_diff"}}) {}

MeasureValues MeasureDentalArea::Calc(FaceMeasureContext& ctx, bool render) const {
    if (!ctx.HasAllLandmarks())
        return {};
    const std::span<const Vec2> lips = Slice(ctx.Landmarks(), InnerLips);
    const auto [p1, p2] = ctx.CalcBisect();
    // The subject's right is the image's left.
    const float right = HalfArea(ctx, lips, p1, p2, true, render && IsEnabled("dental_right"), RightColor);
    const float left = HalfArea(ctx, lips, p1, p2, false, render && IsEnabled("dental_left"), LeftColor);
    const float total = left + right;
    const float ratio = FaceMeasureContext::SymmetryRatio(left, right);
    const float diff = std::fabs(left - right);
    if (render)
        Report(ctx, {{"dental_area", "total: ", total, 1, " mm²"},
                     {"dental_left", "left:  ", left, 1, " mm²"},
                     {"dental_right", "right: ", right, 1, " mm²"},
                     {"dental_ratio", "ratio: ", ratio, 2, ""},
                     {"dental_diff", "diff:  ", diff, 2, " mm²"}});
    return {{"dental_area", total},
            {"dental_left", left},
            {"dental_right", right},
            {"dental_ratio", ratio},
            {"dental_diff", diff}};
}

MeasureEyeArea::MeasureEyeArea()
    : FaceMeasureBase(Views::Frontal, {{"eye.left"}, {"eye.right"}, {"eye.diff"}, {"eye.ratio"}}) {}

MeasureValues MeasureEyeArea::Calc(FaceMeasureContext& ctx, bool render) const {
    if (!ctx.HasAllLandmarks())
        return {};
    const std::vector<Vec2>& landmarks = ctx.Landmarks();
    const bool showRight = render && IsEnabled("eye.right");
    const bool showLeft = render && IsEnabled("eye.left");
    const float right = ctx.MeasurePolygon(Slice(landmarks, RightEye), showRight, RightColor, FillAlpha);
    const float left = ctx.MeasurePolygon(Slice(landmarks, LeftEye), showLeft, LeftColor, FillAlpha);
    const float diff = std::fabs(right - left);
    const float ratio = FaceMeasureContext::SymmetryRatio(right, left);

    if (showRight)
        DrawEyeLabel(ctx, landmarks[RightLowerLid] + RightLabelOffset, "R", right, RightColor);
    if (showLeft)
        DrawEyeLabel(ctx, landmarks[LeftLowerLid] + LeftLabelOffset, "L", left, LeftColor);
    if (render)
        Report(ctx, {{"eye.right", "eye.r: ", right, 1, " mm²"},
                     {"eye.left", "eye.l: ", left, 1, " mm²"},
                     {"eye.diff", "diff:  ", diff, 2, " mm²"},
                     {"eye.ratio", "ratio: ", ratio, 2, ""}});
    return {{"eye.left", left}, {"eye.right", right}, {"eye.diff", diff}, {"eye.ratio", ratio}};
}

} // namespace quorvane
