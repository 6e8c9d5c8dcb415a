// A desktop that records what is asked of it and answers when the test says so.
#pragma once

#include "platform/system/SystemServices.h"

#include <utility>
#include <vector>

namespace quorvane::test {

// Requests are stored in public fields, which a test reads directly. A pick or a permission
// request stays pending until the test calls the matching Answer method, which runs the stored
// callback at once on the caller's stack.
class FakeSystem : public platform::SystemServices {
public:
    struct Pick {
        std::string Title;
        bool IncludeVideos = false;
        PickCallback OnPicked;
    };

    void AnswerPick(std::optional<std::filesystem::path> path) {
        // The slot is emptied before the callback runs, so a callback that asks for another pick
        // leaves the new one pending. Without a pending pick, value() throws.
        std::exchange(PendingPick, std::nullopt).value().OnPicked(std::move(path));
    }
    void AnswerPermission(bool granted) {
        // Set before the callback, so that HasPermission already agrees with the answer when the
        // callback asks.
        PermissionGranted = granted;
        std::exchange(PendingPermission, nullptr)(granted);
    }

    void PickMedia(const std::string& title, bool includeVideos, PickCallback onPicked) override {
        // A second request replaces one still pending, whose callback then never runs.
        PendingPick = Pick{title, includeVideos, std::move(onPicked)};
    }
    void SetClipboardText(const std::string& text) override { CopiedText = text; }
    void SetClipboardImage(const platform::Texture& image) override { CopiedImage = image; }
    platform::Texture ClipboardImage() override { return CopiedImage; }
    void OpenUrl(const std::string& url) override { OpenedUrls.push_back(url); }
    void OpenAppSettings() override { ++TimesSettingsOpened; }
    void MoveToBackground() override { ++TimesMovedToBackground; }
    // One flag answers for every permission, whatever its name.
    bool HasPermission(const std::string&) override { return PermissionGranted; }
    void RequestPermission(const std::string&, std::function<void(bool)> onAnswer) override {
        PendingPermission = std::move(onAnswer);
    }

    std::optional<Pick> PendingPick;
    std::string CopiedText;
    platform::Texture CopiedImage;
    std::vector<std::string> OpenedUrls;
    int TimesSettingsOpened = 0;
    int TimesMovedToBackground = 0;
    bool PermissionGranted = true;
    std::function<void(bool)> PendingPermission;
};

} // namespace quorvane::test
