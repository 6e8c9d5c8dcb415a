// The last step that a capture and a photo import share.
#pragma once

#include "core/pipeline/FacePipelineResult.h"
#include "platform/loop/Task.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

/// Stores an analysed photo in the catalog and opens it on the detail screen. `original` is the image that was
/// analysed, unmirrored, at `rotAngle`; `originalPng`, where given, is that image encoded already by EncodePng.
platform::Task<> SaveAndShowPhoto(FacePipelineResult result, std::string source, FaceImage original, int rotAngle,
                                  std::optional<std::vector<std::uint8_t>> originalPng = {});

} // namespace quorvane
