// Publishes every landmark's coordinates and draws the landmarks as dots.
#include "core/measures/MeasureLandmarks.h"

#include "core/measures/FaceMeasureContext.h"
#include "core/pipeline/QuorvaneConstants.h"

#include <algorithm>

namespace quorvane {
namespace {

constexpr int RimRadius = 3;
constexpr int DotRadius = 2;

std::string ItemName(int index, char axis) {
    return "landmark-" + std::to_string(index + 1) + '-' + axis;
}

std::vector<MeasureItemInfo> MakeItems() {
    std::vector<MeasureItemInfo> items;
    for (int i = 0; i < MeasureLandmarks::NumLandmarksDumped; ++i)
        for (const char axis : {'x', 'y'})
            items.push_back({ItemName(i, axis)});
    return items;
}

} // namespace

MeasureLandmarks::MeasureLandmarks() : FaceMeasureBase(Views::Frontal, MakeItems()) {}

MeasureValues MeasureLandmarks::Calc(FaceMeasureContext& ctx, bool render) const {
    const std::vector<Vec2>& landmarks = ctx.Landmarks();
    if (render) {
        // All rims first, so that none covers a neighbour's dot.
        for (const Vec2 landmark : landmarks)
            ctx.DrawCircleAt(landmark, QuorvaneConstants::FillColorBlack, RimRadius);
        for (const Vec2 landmark : landmarks)
            ctx.DrawCircleAt(landmark, QuorvaneConstants::FillColorWhite, DotRadius);
    }

    MeasureValues values;
    for (int i = 0; i < std::min<std::ptrdiff_t>(std::ssize(landmarks), NumLandmarksDumped); ++i) {
        values.Set(ItemName(i, 'x'), landmarks[i].X);
        values.Set(ItemName(i, 'y'), landmarks[i].Y);
    }
    for (const auto& [name, value] : values)
        ctx.AddValue(name, value);
    return values;
}

} // namespace quorvane
