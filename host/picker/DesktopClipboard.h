// The desktop's image clipboard. A phone has none: there it takes nothing and holds nothing. Main thread only.
#pragma once

#include "platform/image/Texture.h"

namespace quorvane::DesktopClipboard {

[[nodiscard]] bool IsSupported();
void CopyImage(const platform::Texture& tex);
/// None when the clipboard holds no image.
[[nodiscard]] platform::Texture TryGetImage();

} // namespace quorvane::DesktopClipboard
