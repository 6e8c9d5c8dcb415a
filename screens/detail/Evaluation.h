// A video's telling frames: the widest dental display and the widest eye opening. The user's selection plays no part.
#pragma once

#include "host/catalog/FaceClip.h"

#include <optional>
#include <string>

/// All look at the kept range only, and the earliest of equal frames wins. Each logs a warning when it yields nothing.
namespace quorvane::Evaluation {

/// Indices into the clip's frames.
[[nodiscard]] std::optional<int> MaxDentalFrame(const FaceClip& clip);
[[nodiscard]] std::optional<int> MaxOcularFrame(const FaceClip& clip);

/// Both frames with their places, times and areas, in the invariant number format.
[[nodiscard]] std::optional<std::string> BuildEvalReport(const FaceClip& clip);

} // namespace quorvane::Evaluation
