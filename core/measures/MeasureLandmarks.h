// The landmarks themselves as values.
#pragma once

#include "core/image/LandmarkLayout.h"
#include "core/measures/FaceMeasureBase.h"

namespace quorvane {

/// The pixel coordinates of every landmark, numbered from 1; draws them as dots.
class MeasureLandmarks final : public FaceMeasureBase {
public:
    static constexpr int NumLandmarksDumped = LandmarkLayout::Count;

    MeasureLandmarks();
    std::string Label() const override { return "LANDMARKS"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;
};

} // namespace quorvane
