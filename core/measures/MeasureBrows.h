// The difference in height between the brows.
#pragma once

#include "core/image/Rgba32.h"
#include "core/measures/FaceMeasureBase.h"

namespace quorvane {

/// In millimetres, measured against the pupil line so that a tilted head does not count.
class MeasureBrows final : public FaceMeasureBase {
public:
    static constexpr Rgba32 ArrowColor{255, 165, 0, 255};

    MeasureBrows();
    std::string Label() const override { return "BROW"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;
};

} // namespace quorvane
