// Publishes every landmark's coordinates and draws the landmarks as dots.
#include "core/measures/MeasureLandmarks.h"

#include "core/face/QuorvaneConstants.h"
#include "core/measures/FaceMeasureContext.h"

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

    // This runs for every frame of a video, so the names are taken from the items and not put together again.
    std::vector<MeasureValue> coordinates;
    coordinates.reserve(Items.size());
    for (std::size_t item = 0; item < std::min(Items.size(), 2 * landmarks.size()); ++item) {
        const Vec2 landmark = landmarks[item / 2];
        coordinates.push_back({Items[item].Name, item % 2 == 0 ? landmark.X : landmark.Y});
    }
    MeasureValues values(std::move(coordinates));
    ctx.Values.SetAll(values);
    return values;
}

} // namespace quorvane
