// The permission to use the camera, and the panel that tells the user how to give it.
#pragma once

#include "platform/loop/Task.h"
#include "platform/ui/Node.h"

namespace quorvane {

[[nodiscard]] bool AndroidCameraPermissionGranted();

/// Yields whether the camera may be used, at once unless the system has to ask the user.
platform::Task<bool> AskForCameraPermission();

/// Covers the canvas; hidden at first.
ui::Node& BuildPermissionDeniedPanel(ui::Node& canvas);

} // namespace quorvane
