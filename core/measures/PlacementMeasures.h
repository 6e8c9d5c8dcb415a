// How the face lies in the image and in space.
#pragma once

#include "core/image/Rgba32.h"
#include "core/measures/FaceMeasureBase.h"

namespace quorvane {

/// The tilt of the pupil line, the pupil distance in pixels and the scale that follows from it; draws the midline.
class MeasurePosition final : public FaceMeasureBase {
public:
    static constexpr Rgba32 BisectColor{200, 200, 200, 160};

    MeasurePosition();
    std::string Label() const override { return "POSITION"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;
};

/// The head pose in degrees as the landmark network reported it; 0 for an angle it left out.
class MeasurePose final : public FaceMeasureBase {
public:
    MeasurePose();
    std::string Label() const override { return "POSE"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;
};

} // namespace quorvane
