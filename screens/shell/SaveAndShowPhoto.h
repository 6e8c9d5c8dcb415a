// The last step that a capture and a photo import share.
#pragma once

#include "core/pipeline/FacePipelineResult.h"
#include "platform/loop/Task.h"

#include <string>

namespace quorvane {

/// Stores an analysed photo in the catalog and opens it on the detail screen. `original` is the image that was
/// analysed, unmirrored, at `rotAngle`.
platform::Task<> SaveAndShowPhoto(FacePipelineResult result, std::string source, FaceImage original, int rotAngle);

} // namespace quorvane
