// The real desktop: file dialog, clipboard and browser.
#pragma once

#include "platform/system/SystemServices.h"

class QWidget;

namespace quorvane::platform {

class QtSystemServices final : public SystemServices {
public:
    /// `window` is borrowed; dialogs belong to it.
    explicit QtSystemServices(QWidget& window) : _window(window) {}

    void PickMedia(const std::string& title, bool includeVideos, PickCallback onPicked) override;
    void SetClipboardText(const std::string& text) override;
    void SetClipboardImage(const Texture& image) override;
    Texture ClipboardImage() override;
    void OpenUrl(const std::string& url) override;
    void MoveToBackground() override;

    // A Linux desktop has no permissions to ask for, and so no place to grant them.
    void OpenAppSettings() override {}
    bool HasPermission(const std::string& /*permission*/) override { return true; }
    void RequestPermission(const std::string& /*permission*/, std::function<void(bool)> onAnswer) override {
        onAnswer(true);
    }

private:
    QWidget& _window;
    /// Where the user last picked a file.
    std::filesystem::path _pickFolder;
};

} // namespace quorvane::platform
