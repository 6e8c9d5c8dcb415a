// The straight distances of a frontal face, in millimetres. Left and right are the subject's.
#pragma once

#include "core/measures/FaceMeasureBase.h"

namespace quorvane {

/// The facial asymmetry index: how much the two distances from inner eye corner to mouth corner differ.
class MeasureFAI final : public FaceMeasureBase {
public:
    MeasureFAI();
    std::string Label() const override { return "FAI"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;
};

/// The oral commissure excursion: from each mouth corner to the middle of the lower lip.
class MeasureOCE final : public FaceMeasureBase {
public:
    MeasureOCE();
    std::string Label() const override { return "ORAL CE"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;
};

/// The width of the nose at its wings and at the nostrils.
class MeasureNoseFrontal final : public FaceMeasureBase {
public:
    MeasureNoseFrontal();
    std::string Label() const override { return "NOSE FRONTAL"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const override;
};

/// A measure whose one item is the distance between two landmarks.
class SingleDistanceMeasure : public FaceMeasureBase {
public:
    MeasureValues Calc(FaceMeasureContext& ctx, bool render) const final;

protected:
    SingleDistanceMeasure(const std::string& item, int fromLandmark, int toLandmark);

private:
    int _fromLandmark;
    int _toLandmark;
};

/// Between the inner eye corners.
class MeasureIntercanthalDistance final : public SingleDistanceMeasure {
public:
    MeasureIntercanthalDistance();
    std::string Label() const override { return "INTERCANTHAL"; }
};

/// Between the inner mouth corners.
class MeasureMouthLength final : public SingleDistanceMeasure {
public:
    MeasureMouthLength();
    std::string Label() const override { return "MOUTH LENGTH"; }
};

/// Between the outer eye corners.
class MeasureOuterEyeCorners final : public SingleDistanceMeasure {
public:
    MeasureOuterEyeCorners();
    std::string Label() const override { return "OUTER EYE"; }
};

} // namespace quorvane
