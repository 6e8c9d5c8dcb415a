/*
 * Asks the system for the camera and builds the panel shown after a refusal. Both the panel's text
 * and its settings button depend on the device's kind. The panel starts hidden, and its caller
 * decides when it shows.
 */
#include "screens/camera/CameraPermission.h"

#include "platform/loop/Promise.h"
#include "platform/system/Device.h"
#include "platform/system/SystemServices.h"
#include "screens/shell/AppController.h"

namespace quorvane {

using platform::Device;
using platform::PlatformKind;
using platform::SystemServices;

namespace {

constexpr const char* CameraPermission = "android.permission.CAMERA";

std::string PermissionDeniedMessage() {
    const std::string required = "Camera access is required.\n\n";
    switch (Device::Current().Kind) {
    case PlatformKind::MacOs:
        return required + "Please allow it in System Settings\n› Privacy & Security › Camera.";
    case PlatformKind::Ios:
        return required + "Tap Open Settings and\nturn on Camera.";
    case PlatformKind::Android:
        return required + "Tap Open Settings, then allow\nCamera under Permissions.";
    default:
        return required + "Please allow camera access in\nyour system's privacy settings.";
    }
}

// Must stay true for iOS and Android, whose messages tell the user to tap the button that this
// allows.
bool CanOpenCameraSettings() {
    return Device::Current().IsMobile() || Device::Current().Kind == PlatformKind::MacOs;
}

void OpenCameraSettings() {
    SystemServices::Current().OpenAppSettings();
}

} // namespace

bool AndroidCameraPermissionGranted() {
    // False on other systems even where the camera may be used, so it cannot stand for the
    // permission in general.
    return Device::Current().IsAndroid() && SystemServices::Current().HasPermission(CameraPermission);
}

platform::Task<bool> AskForCameraPermission() {
    SystemServices& system = SystemServices::Current();
    if (!system.HasPermission(CameraPermission)) {
        const platform::Promise<> answered;
        // The callback holds its own copy of the promise, because the answer may come long after
        // the request returns. It serves only to end the wait; its value is ignored.
        system.RequestPermission(CameraPermission, [answered](bool) { answered.Resolve(); });
        co_await answered.Wait();
    }
    // Asked afresh, so the result is what the system now grants, whether or not there was a
    // question.
    co_return system.HasPermission(CameraPermission);
}

ui::Node& BuildPermissionDeniedPanel(ui::Node& canvas) {
    using ui::Placement;
    ui::Node& panel = canvas.Add<ui::Image>("CameraPermissionDenied", Placement::Fill(), Theme::Bar);
    panel.Add<ui::Text>("Message", Placement::Box({0.05f, 0.4f}, {0.95f, 0.7f}), PermissionDeniedMessage(),
                        ui::TextStyle{.Size = 52, .Tint = Theme::SoftText, .LineSpacing = 1.3f, .BestFitMinSize = 24});
    if (CanOpenCameraSettings()) {
        MakeLabelledButton(panel, "OpenSettingsBtn", Placement::At(ui::BottomCentre, {0, 260}, {460, 110}),
                           Theme::Primary, "Open Settings", OpenCameraSettings);
    }
    // The camera screen's own back button is hidden as long as permission is missing, so the panel
    // needs one.
    MakeBackButton(panel, "PermBackBtn", [] { AppController::Instance().ShowCatalog(); });
    panel.SetActive(false);
    return panel;
}

} // namespace quorvane
