// One frame with the selected measures drawn on it.
#pragma once

#include "core/measures/FaceMeasureContext.h"
#include "host/catalog/FaceClip.h"
#include "screens/detail/MeasureSelection.h"

#include <optional>

namespace quorvane {

/// Measures the frame and draws the results, and the landmark overlay while that is on, on a copy of `alignedCrop`.
/// None without a crop or without landmarks.
[[nodiscard]] std::optional<FaceMeasureContext>
BuildAnnotatedContext(const platform::Texture& alignedCrop, const FrameRecord& frame, MeasureSelection& selection);

} // namespace quorvane
