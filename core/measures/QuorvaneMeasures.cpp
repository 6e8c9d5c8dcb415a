// The order of the measures, which is also the order of their values.
#include "core/measures/QuorvaneMeasures.h"

namespace quorvane::QuorvaneMeasures {

// Builds the list of measures and collects the item names that callers can expect values for. The
// type order here fixes the list order, and GetAllItems follows it, then each measure's own item
// order.
MeasureList AllMeasures() {
    return MakeList<MeasureFAI, MeasureOCE, MeasureBrows, MeasureDentalArea, MeasureEyeArea,
                    MeasureIntercanthalDistance, MeasureMouthLength, MeasureNoseFrontal, MeasureOuterEyeCorners,
                    MeasureLateral, MeasurePosition, MeasurePose, MeasureSkinTone, MeasureLandmarks>();
}

std::vector<std::string> GetAllItems(const MeasureList& measures) {
    std::vector<std::string> names;
    for (const auto& measure : measures)
        for (const MeasureItemInfo& item : measure->Items)
            if (measure->Enabled && item.Enabled && !item.DisplayOnly)
                names.push_back(item.Name);
    return names;
}

} // namespace quorvane::QuorvaneMeasures
