// What the app asks of the desktop around it. Main thread only.
#pragma once

#include "platform/image/Texture.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quorvane::platform {

/// The window implements it with Qt; tests have a stand-in. The one that exists is the current one.
class SystemServices {
public:
    using PickCallback = std::function<void(std::optional<std::filesystem::path>)>;

    SystemServices();
    virtual ~SystemServices();
    SystemServices(const SystemServices&) = delete;
    SystemServices& operator=(const SystemServices&) = delete;

    static SystemServices& Current();

    /// Lets the user choose one photo, or also a video. Returns at once; `onPicked` is called exactly once, later,
    /// with nothing when the user cancelled.
    virtual void PickMedia(const std::string& title, bool includeVideos, PickCallback onPicked) = 0;

    virtual void SetClipboardText(const std::string& text) = 0;
    virtual void SetClipboardImage(const Texture& image) = 0;
    /// Empty when the clipboard holds no image; in sRGB colours where the image names another colour space.
    virtual Texture ClipboardImage() = 0;

    /// Opens a page or a folder with the user's own program for it.
    virtual void OpenUrl(const std::string& url) = 0;
    /// Opens the place where the user grants this app its permissions.
    virtual void OpenAppSettings() = 0;
    virtual void MoveToBackground() = 0;

    [[nodiscard]] virtual bool HasPermission(const std::string& permission) = 0;
    /// `onAnswer` is called exactly once with whether the permission was granted.
    virtual void RequestPermission(const std::string& permission, std::function<void(bool)> onAnswer) = 0;
};

/// The absolute "file:" address of a path, for OpenUrl.
std::string FileUrl(const std::filesystem::path& path);

} // namespace quorvane::platform
