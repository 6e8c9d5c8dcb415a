/*
 * Passes images to and from the system clipboard, after checking on each call that the device is
 * not a mobile one.
 */
#include "host/picker/DesktopClipboard.h"

#include "platform/system/Device.h"
#include "platform/system/SystemServices.h"

namespace quorvane::DesktopClipboard {

using platform::SystemServices;

bool IsSupported() {
    return !platform::Device::Current().IsMobile();
}

void CopyImage(const platform::Texture& tex) {
    // An empty texture is ignored, so what the clipboard already holds stays there.
    if (IsSupported() && tex)
        SystemServices::Current().SetClipboardImage(tex);
}

platform::Texture TryGetImage() {
    return IsSupported() ? SystemServices::Current().ClipboardImage() : platform::Texture();
}

} // namespace quorvane::DesktopClipboard
