// The areas of a frontal face whose two sides are compared, in square millimetres. Left and right are the subject's.
#pragma once

#include "core/image/Rgba32.h"
#include "core/measures/FaceMeasureBase.h"

namespace quorvane {

/// The opening of the inner lips, split at the facial midline.
class MeasureDentalArea final : public FaceMeasureBase {
public:
    static constexpr Rgba32 RightColor{255, 60, 60, 255};
    static constexpr Rgba32 LeftColor{60, 60, 255, 255};
    /// A smaller half counts as closed.
    static constexpr double MinAreaMm2 = 1e-6;

    MeasureDentalArea();
    std::string Label() const override { return "DENTAL"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;
};

/// The opening of each eye.
class MeasureEyeArea final : public FaceMeasureBase {
public:
    static constexpr Rgba32 RightColor{255, 60, 60, 255};
    static constexpr Rgba32 LeftColor{60, 60, 255, 255};

    MeasureEyeArea();
    std::string Label() const override { return "EYE AREA"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;
};

} // namespace quorvane
