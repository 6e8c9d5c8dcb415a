// The hook for a platform's own still-image loader, asked before the common one. No platform needs one at present.
#pragma once

#include "platform/image/Texture.h"

#include <filesystem>

namespace quorvane::NativeImageLoader {

[[nodiscard]] inline bool CanLoad(const std::filesystem::path& /*path*/) {
    return false;
}

/// The image with no side longer than `maxSize`, or none.
[[nodiscard]] inline platform::Texture Load(const std::filesystem::path& /*path*/, int /*maxSize*/) {
    return {};
}

} // namespace quorvane::NativeImageLoader
