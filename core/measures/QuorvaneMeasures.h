// The registry of the fourteen measures. Including it declares them all.
#pragma once

#include "core/measures/AreaMeasures.h"
#include "core/measures/DistanceMeasures.h"
#include "core/measures/FaceMeasureBase.h"
#include "core/measures/MeasureBrows.h"
#include "core/measures/MeasureLandmarks.h"
#include "core/measures/MeasureLateral.h"
#include "core/measures/MeasureSkinTone.h"
#include "core/measures/PlacementMeasures.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvane::QuorvaneMeasures {

/// A new, enabled instance of each of these measures, in this order.
template <typename... Measures>
MeasureList MakeList() {
    MeasureList list;
    (list.push_back(std::make_unique<Measures>()), ...);
    return list;
}

/// A new, enabled instance of each measure.
MeasureList AllMeasures();

/// The names of the enabled items of the enabled measures, without those that have no value.
std::vector<std::string> GetAllItems(const MeasureList& measures);

} // namespace quorvane::QuorvaneMeasures
