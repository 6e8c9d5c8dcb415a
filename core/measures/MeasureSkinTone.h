// The colour of the skin.
#pragma once

#include "core/measures/FaceMeasureBase.h"

namespace quorvane {

/// The mean colour of both cheeks as whole degrees of hue and percent of saturation and brightness; draws a swatch.
class MeasureSkinTone final : public FaceMeasureBase {
public:
    MeasureSkinTone();
    std::string Label() const override { return "SKIN TONE"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;
};

} // namespace quorvane
