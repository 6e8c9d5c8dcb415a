// The shown item's numbers as a table, in the invariant number format.
#pragma once

#include "screens/detail/MeasureSelection.h"
#include "screens/detail/ShownItem.h"

#include <string>

namespace quorvane {

/// The selected items of every kept frame, or the lateral table when the current frame is a side profile. Empty while
/// nothing is open.
[[nodiscard]] std::string BuildMeasuresCsv(const ShownItem& item, MeasureSelection& selection);

/// The profile line, with the landmarks on it named; the landmarks alone when there is no line.
[[nodiscard]] std::string BuildLateralCsv(const FaceAnalysisMeta& analysis);

} // namespace quorvane
