// The measures of a side profile.
#pragma once

#include "core/image/Rgba32.h"
#include "core/image/Vec2.h"
#include "core/measures/FaceMeasureBase.h"

namespace quorvane {

/// The nasofrontal and nasolabial angles in degrees and the projection of the nasal tip in pixels.
class MeasureLateral final : public FaceMeasureBase {
public:
    static constexpr Rgba32 ArrowColor{0, 200, 255, 255};

    MeasureLateral();
    std::string Label() const override { return "LATERAL"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;

    /// The angle at `center` in degrees; NaN when a point is missing or an arm has no length.
    static float AngleAt(Vec2 center, Vec2 p1, Vec2 p2);
    /// Whether a lateral landmark could not be placed.
    static bool Missing(Vec2 p) { return p.Y < 0; }
};

} // namespace quorvane
