// What the app knows about the machine it runs on.
#pragma once

#include "platform/system/Geometry.h"

#include <filesystem>
#include <string>

namespace quorvane::platform {

/// The program runs as Linux, or as Android in phone mode. It is a run-time value, so every branch is compiled and
/// can be tested here.
enum class PlatformKind { Linux, Android, Ios, MacOs, Windows };

/// Filled in at start-up and kept current by the window. Main thread only.
struct Device {
    static Device& Current();
    /// The user's standard folders, with the rest at its defaults.
    static Device OfThisUser(PlatformKind kind);

    [[nodiscard]] bool IsAndroid() const { return Kind == PlatformKind::Android; }
    [[nodiscard]] bool IsMobile() const { return IsAndroid() || Kind == PlatformKind::Ios; }

    PlatformKind Kind = PlatformKind::Linux;
    std::string ProductName = "Quorvane";
    std::string Version;

    /// The networks run without a GPU provider, so no graphics device is on offer to them.
    std::string GraphicsDeviceName = "software";
    int GraphicsShaderLevel = 0;

    /// The area the app draws into, in physical pixels.
    int ScreenWidth = 1080;
    int ScreenHeight = 1920;
    /// Physical pixels an inch; 0 when unknown.
    float Dpi = 0;
    /// The part of the screen that no notch or system bar covers, in screen pixels from the bottom-left.
    Rect SafeArea{0, 0, 1080, 1920};

    /// Models, fonts and the manual: the folder "resources" beside the program.
    std::filesystem::path ResourcesDir = DefaultResourcesDir();
    /// The persistent data folder: catalog and log.
    std::filesystem::path DataDir;
    std::filesystem::path ConfigDir;
    std::filesystem::path PicturesDir;
    /// Empty when the system names none.
    std::filesystem::path VideosDir;

private:
    static std::filesystem::path DefaultResourcesDir();
};

} // namespace quorvane::platform
