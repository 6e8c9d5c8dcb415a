// The Java side of phone mode, answered with this machine's own services. For the bridge only.
#pragma once

#include "platform/android/JavaObject.h"

#include <optional>

namespace quorvane::platform::LocalJavaSide {

[[nodiscard]] std::optional<JavaClass> FindClass(const std::string& className);
[[nodiscard]] JavaObject Activity();

} // namespace quorvane::platform::LocalJavaSide
