// Android's system picker for photos and videos. Main thread only.
#pragma once

#include "platform/loop/Task.h"

#include <filesystem>
#include <optional>

namespace quorvane::NativeImagePickerAndroid {

/// Whether this is Android and its picker can be shown now.
[[nodiscard]] bool IsSupported();

/// Yields the chosen file, or nothing when the user cancelled. While another task still waits for its answer, yields
/// nothing at once. When the picker cannot be opened, the task ends with that error.
platform::Task<std::optional<std::filesystem::path>> PickAsync(bool includeVideos);

} // namespace quorvane::NativeImagePickerAndroid
