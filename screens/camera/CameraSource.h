// The camera screen: a live preview, and the capture that analyses and stores one frame of it.
#pragma once

#include "core/image/FaceImage.h"
#include "platform/camera/CameraTexture.h"
#include "platform/loop/TaskScope.h"
#include "platform/ui/Canvas.h"
#include "screens/shell/Widgets.h"

#include <array>

namespace quorvane {

class CameraSource {
public:
    static constexpr float MaxZoom = 8;

    /// Builds the screen, hidden. No camera is touched before the first StartPreview.
    CameraSource(ui::Canvas& canvas, ui::Node& safeArea);

    /// The running app's camera screen.
    static CameraSource& Instance();

    /// Asks for the permission first, once a run of the app.
    void StartPreview();
    /// Hides the screen; the camera stays open.
    void PausePreview();
    void StopPreview() { PausePreview(); }

private:
    enum class Permission { Undetermined, Asking, Granted, Denied };

    platform::Task<> RequestPermission();
    void ShowPreviewObjects(bool shown);
    void InitCamera();
    void Open(const platform::CameraDevice& device);
    void OnFlipButton();
    void OnPause(bool paused);
    void SetPlaying(bool playing);

    void Update();
    /// Once each time the screen is shown: a camera that another program may hold says so in the system's words.
    void TellOfFailedCamera();
    [[nodiscard]] bool HasFrame() const;
    void ApplyOrientation();
    void UpdateUVRect();
    void HandlePinchZoom();

    void OnCaptureButton();
    platform::Task<> Capture(FaceImage image);
    platform::Task<> AnalyzeAndShow(FaceImage image);

    ui::Canvas& _canvas;
    ui::Image& _display;
    std::array<ui::Node*, 3> _buttons;
    ui::Node& _permissionPanel;

    std::optional<platform::CameraTexture> _webcam;
    Permission _permission = Permission::Undetermined;
    /// This is the screen the user is on, whether or not it may show a preview yet.
    bool _wanted = false;
    bool _usingFrontCamera = false;
    bool _isPreviewActive = false;
    bool _processing = false;
    bool _toldOfFailure = false;
    /// The app is in the background, so a capture's result is dropped.
    bool _canceled = false;

    float _zoomLevel = 1;
    /// In screen pixels; -1 while there is no pinch.
    float _prevPinchDistance = -1;

    platform::Subscription _onUpdate;
    platform::Subscription _onPause;
    platform::TaskScope _tasks;
};

} // namespace quorvane
