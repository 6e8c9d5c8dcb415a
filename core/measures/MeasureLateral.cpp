// Measures and draws the angles and the tip projection of a side profile.
#include "core/measures/MeasureLateral.h"

#include "core/image/MathHelpers.h"
#include "core/image/NumberFormat.h"
#include "core/lateral/LateralLandmarkFinder.h"
#include "core/measures/FaceMeasureContext.h"

#include <cmath>

namespace quorvane {
namespace {

// Turns the lateral landmarks into two angles and a right triangle at the nasal tip, then
// optionally draws them over the profile. Calc computes every value first, so the results do not
// depend on rendering or on which items are enabled. A point that could not be placed becomes NaN
// in the values that need it, and the drawing helpers take that NaN as the sign to draw nothing.
constexpr int ArrowThickness = 2;

/// The legs of the right triangle over the line from the nasal tip (A) to the nasion (N), which meet in T.
struct TipProjection {
    float At = NAN;
    float Nt = NAN;
    float Ratio = NAN;
};

TipProjection ProjectTip(Vec2 tip, Vec2 nasion) {
    // The default members are all NaN, so one missing point voids both legs and the ratio
    // together.
    if (MeasureLateral::Missing(tip) || MeasureLateral::Missing(nasion))
        return {};
    // Taking X from the nasion and Y from the tip makes AT horizontal and NT vertical. Tip (300,
    // 400) and nasion (260, 280) give T (260, 400), AT 40, NT 120 and a ratio of 0.33.
    const Vec2 foot(nasion.X, tip.Y);
    const float at = Vec2::Distance(tip, foot);
    const float nt = Vec2::Distance(nasion, foot);
    // With both points at the same height NT is 0; only the ratio turns NaN, and the legs stay
    // usable.
    return {at, nt, nt == 0 ? NAN : at / nt};
}

std::string Equation(const std::string& name, float value) {
    return name + "=" + NumberFormat::Fixed(value, 2);
}

void DrawArrow(FaceMeasureContext& ctx, Vec2 from, Vec2 to) {
    ctx.DrawArrow(from, to, MeasureLateral::ArrowColor, ArrowThickness, false, true);
}

void DrawLabel(FaceMeasureContext& ctx, Vec2 topLeft, std::string_view text) {
    ctx.DrawImageText(topLeft, text, FaceMeasureContext::LabelColor);
}

void DrawAngle(FaceMeasureContext& ctx, Vec2 center, Vec2 p1, Vec2 p2, const std::string& name, float degrees) {
    if (std::isnan(degrees))
        return;
    DrawArrow(ctx, center, p1);
    DrawArrow(ctx, center, p2);
    DrawLabel(ctx, {center.X + 10, center.Y}, Equation(name, degrees));
}

void DrawTipProjection(FaceMeasureContext& ctx, Vec2 tip, Vec2 nasion, const TipProjection& projection) {
    // Testing AT is enough, since ProjectTip sets or voids both legs together.
    if (std::isnan(projection.At))
        return;
    // Must match the foot in ProjectTip, or the drawn triangle would not fit the printed lengths.
    const Vec2 foot(nasion.X, tip.Y);
    const Vec2 middle = (nasion + tip) * 0.5f;
    DrawArrow(ctx, tip, foot);
    DrawArrow(ctx, nasion, foot);
    DrawLabel(ctx, tip, "A");
    DrawLabel(ctx, nasion, "N");
    DrawLabel(ctx, foot, "T");
    DrawLabel(ctx, {middle.X + 5, tip.Y + 25}, Equation("AT", projection.At));
    DrawLabel(ctx, {nasion.X + 5, middle.Y}, Equation("NT", projection.Nt));
    ctx.WriteImageLabel(Equation("AT/NT", projection.Ratio));
}

} // namespace

MeasureLateral::MeasureLateral()
    : FaceMeasureBase(Views::Lateral,
                      {{"nfa"}, {"nla"}, {.Name = "tip_proj", .DisplayOnly = true}, {"at"}, {"nt"}, {"at_nt"}}) {}

float MeasureLateral::AngleAt(Vec2 center, Vec2 p1, Vec2 p2) {
    const Vec2 a = p1 - center;
    const Vec2 b = p2 - center;
    // The negated form also rejects a length that is NaN, which a plain test for 0 would let
    // through.
    if (Missing(center) || Missing(p1) || Missing(p2) || !(a.Magnitude() > 0 && b.Magnitude() > 0))
        return NAN;
    return MathHelpers::Acos(Vec2::Dot(a, b) / (a.Magnitude() * b.Magnitude())) * MathHelpers::Rad2Deg;
}

MeasureValues MeasureLateral::Calc(FaceMeasureContext& ctx, bool render) const {
    using namespace LateralLandmarkFinder;
    const std::vector<Vec2>& points = ctx.LateralLandmarks();
    // Guards the fixed indices used below.
    if (!ctx.IsLateral() || points.size() < LandmarkCount)
        return {};

    const float nfa = AngleAt(points[Nasion], points[Glabella], points[NasalTip]);
    const float nla = AngleAt(points[Subnasal], points[NasalTip], points[Pogonion]);
    const TipProjection projection = ProjectTip(points[NasalTip], points[Nasion]);
    if (render) {
        if (IsEnabled("nfa"))
            DrawAngle(ctx, points[Nasion], points[Glabella], points[NasalTip], "NFA", nfa);
        if (IsEnabled("nla"))
            DrawAngle(ctx, points[Subnasal], points[NasalTip], points[Pogonion], "NLA", nla);
        // This item only switches the drawing; the lengths and their ratio are returned under at,
        // nt and at_nt.
        if (IsEnabled("tip_proj"))
            DrawTipProjection(ctx, points[NasalTip], points[Nasion], projection);
        ReportIfAnyEnabled(ctx, {{"nfa", "nfa: ", nfa, 2, "°"}, {"nla", "nla: ", nla, 2, "°"}});
    }
    return {{"nfa", nfa}, {"nla", nla}, {"at", projection.At}, {"nt", projection.Nt}, {"at_nt", projection.Ratio}};
}

} // namespace quorvane
