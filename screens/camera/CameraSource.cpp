/*
 * Runs the camera screen from permission to analyzed photo. StartPreview is the way in: it asks
 * for permission if need be, is called again after the answer, and then opens and plays the
 * camera. Update brings in new frames and refits them to the canvas. The capture button starts
 * Capture, which freezes the preview and awaits AnalyzeAndShow. _processing keeps a second capture
 * from starting, and _canceled, set when the app pauses, makes a running one drop its result.
 */
#include "screens/camera/CameraSource.h"

#include "host/image/FaceImageBridge.h"
#include "host/image/FacePipelineRunner.h"
#include "platform/loop/FrameLoop.h"
#include "platform/system/Device.h"
#include "screens/camera/CameraPermission.h"
#include "screens/shell/AppController.h"
#include "screens/shell/SaveAndShowPhoto.h"

#include <algorithm>

namespace quorvane {

using platform::CameraDevice;
using platform::CameraTexture;
using platform::Task;
using ui::Placement;

namespace {

constexpr platform::CameraMode RequestedMode{1920, 1080, 30};
constexpr ui::Point ButtonSize{120, 120};

// The first camera facing that way, or none; the callers decide whether the other side will do.
std::optional<CameraDevice> FindCamera(bool frontFacing) {
    const std::vector<CameraDevice> devices = CameraTexture::Devices();
    const auto found = std::ranges::find(devices, frontFacing, &CameraDevice::IsFrontFacing);
    return found == devices.end() ? std::nullopt : std::optional(*found);
}

bool IsQuarterTurn(int degrees) {
    return degrees == 90 || degrees == 270;
}

/// The middle of a texture that covers a display of that shape without bars, as fractions of the texture.
ui::Rect CoverWindow(float textureAspect, float displayAspect, float zoom, bool mirrorX, bool flipY) {
    // The longer side is cut: a texture of aspect 2 on a square display shows u = 0.5 and v = 1,
    // the window {0.25, 0, 0.5, 1}. Zoom 2 halves both, to {0.375, 0.25, 0.25, 0.5}.
    const float u = std::min(displayAspect / textureAspect, 1.0f) / zoom;
    const float v = std::min(textureAspect / displayAspect, 1.0f) / zoom;
    // A mirrored axis starts at the window's far edge and has a negative size: the first window
    // above becomes x = 0.75 with width -0.5.
    return {(1 - u) / 2 + (mirrorX ? u : 0), (1 - v) / 2 + (flipY ? v : 0), mirrorX ? -u : u, flipY ? -v : v};
}

} // namespace

CameraSource::CameraSource(ui::Canvas& canvas, ui::Node& safeArea)
    : _canvas(canvas), _display(canvas.Add<ui::Image>("CameraDisplay", {}, ui::Black)),
      _buttons{&MakeIconButton(safeArea, "CaptureBtn", Placement::At(ui::BottomCentre, {0, 60}, ButtonSize),
                               Theme::Floating, "radio_button_unchecked", [this] { OnCaptureButton(); })
                    .Button,
               &MakeIconButton(safeArea, "FlipBtn", Placement::At(ui::BottomRight, {-40, 60}, ButtonSize),
                               Theme::Floating, "flip_camera", [this] { OnFlipButton(); })
                    .Button,
               &MakeBackButton(safeArea, "CameraBackBtn", [] { AppController::Instance().ShowCatalog(); })},
      _permissionPanel(BuildPermissionDeniedPanel(canvas)),
      _onUpdate(platform::FrameLoop::Current().Update.Add([this] { Update(); })),
      _onPause(platform::FrameLoop::Current().Paused.Add([this](bool paused) { OnPause(paused); })) {
    ShowPreviewObjects(false);
}

CameraSource& CameraSource::Instance() {
    return AppController::Instance().Camera();
}

// Safe to call in any permission state: it asks when undetermined, shows the panel when denied,
// and does nothing visible while the question stands.
void CameraSource::StartPreview() {
    _wanted = true;
    if (_permission == Permission::Undetermined) {
        _tasks.Start(RequestPermission());
        return;
    }
    // The user may have granted it in Android's settings since the refusal.
    if (_permission == Permission::Denied && AndroidCameraPermissionGranted())
        _permission = Permission::Granted;
    _permissionPanel.SetActive(_permission == Permission::Denied);
    if (_permission != Permission::Granted)
        return;

    ShowPreviewObjects(true);
    _toldOfFailure = false;
    // A camera opened earlier is kept through pauses of the preview and only played again.
    if (!_webcam)
        InitCamera();
    // Set even if no camera was found; the calls below and Update cope with an empty _webcam.
    _isPreviewActive = true;
    SetPlaying(true);
    ApplyOrientation();
}

Task<> CameraSource::RequestPermission() {
    // Set before the wait, so that a StartPreview in the meantime does not ask a second time.
    _permission = Permission::Asking;
    const bool granted = co_await AskForCameraPermission();
    _permission = granted ? Permission::Granted : Permission::Denied;
    // The user may have gone back to the catalog while the question stood.
    if (_wanted)
        StartPreview();
}

void CameraSource::PausePreview() {
    // Clearing _wanted keeps a permission answer that is still to come from starting the preview.
    _wanted = _isPreviewActive = false;
    _permissionPanel.SetActive(false);
    SetPlaying(false);
    ShowPreviewObjects(false);
}

void CameraSource::ShowPreviewObjects(bool shown) {
    _display.SetActive(shown);
    for (ui::Node* button : _buttons)
        button->SetActive(shown);
}

void CameraSource::InitCamera() {
    std::optional<CameraDevice> device = FindCamera(_usingFrontCamera);
    if (!device)
        device = FindCamera(!_usingFrontCamera);
    if (device)
        return Open(*device);
    platform::Log::Error("[CameraSource] No camera device found.");
    AppController::Instance().Tell("No Camera", "No camera was found. Connect one and open the camera again, or "
                                                "import a photo or video from the catalog instead.");
}

void CameraSource::Open(const CameraDevice& device) {
    // Taken from the device itself, since InitCamera may have had to settle for the other side.
    // Mirroring and the next flip depend on it.
    _usingFrontCamera = device.IsFrontFacing;
    _webcam.emplace(device.Name, RequestedMode);
    // Takes the previous camera's picture away; Update sets a new one once the new camera has a
    // frame.
    _display.SetTexture({});
}

void CameraSource::OnFlipButton() {
    // With no camera on the other side, the current one keeps running.
    const std::optional<CameraDevice> other = _webcam ? FindCamera(!_usingFrontCamera) : std::nullopt;
    if (!other)
        return;
    _zoomLevel = 1;
    Open(*other);
    SetPlaying(true);
}

// A pause stops the camera and cancels a running capture. On return an active preview plays again;
// otherwise an open permission panel is the cue to look whether the user has come back from
// Android's settings with the permission granted.
void CameraSource::OnPause(bool paused) {
    _canceled = paused;
    if (paused || _isPreviewActive)
        SetPlaying(!paused);
    else if (_permissionPanel.IsActive() && AndroidCameraPermissionGranted())
        StartPreview();
}

void CameraSource::SetPlaying(bool playing) {
    // Asking for the state the camera is already in does nothing, so callers need not check first.
    if (!_webcam || _webcam->IsPlaying() == playing)
        return;
    if (playing)
        _webcam->Play();
    else
        _webcam->Pause();
}

bool CameraSource::HasFrame() const {
    // Up to the placeholder's width there is no real picture yet, and its shape must not be used
    // for the fit.
    return _webcam && _webcam->Width() > CameraTexture::PlaceholderSize;
}

void CameraSource::TellOfFailedCamera() {
    if (!_isPreviewActive || !_webcam || _toldOfFailure)
        return;
    const std::string failure = _webcam->Failure();
    if (failure.empty())
        return;
    // Update comes here again and again, so this limits the message to one for each start of the
    // preview.
    _toldOfFailure = true;
    AppController::Instance().Tell("Camera Failed",
                                   "The camera could not be started. Another program may be using it: close that "
                                   "program, then open the camera again.\n\nThe system said: " +
                                       failure);
}

void CameraSource::Update() {
    // Ahead of the check for a frame, because a camera that failed to start may have none.
    TellOfFailedCamera();
    if (!_isPreviewActive || !HasFrame())
        return;
    _display.SetTexture(_webcam->Frame());
    HandlePinchZoom();
    // A fit that changes nothing costs no layout and no paint.
    ApplyOrientation();
}

void CameraSource::ApplyOrientation() {
    const int angle = _webcam ? _webcam->RotationAngle() : 0;
    const ui::Point canvas = _canvas.Size();
    // A quarter turn swaps the sides: on a canvas of 1080 x 1920 the display is laid out as 1920 x
    // 1080, and covers the canvas once turned.
    _display.Place(Placement::At(ui::Centre, {}, IsQuarterTurn(angle) ? ui::Point{canvas.Y, canvas.X} : canvas));
    _display.SetClockwiseTurn(static_cast<float>(angle));
    UpdateUVRect();
}

void CameraSource::UpdateUVRect() {
    if (!HasFrame())
        return;
    const bool rotated = IsQuarterTurn(_webcam->RotationAngle());
    // The display's shape before its turn, which is the one to compare with the texture's unturned
    // shape.
    const ui::Point display = _display.Size();
    const float textureAspect = static_cast<float>(_webcam->Width()) / static_cast<float>(_webcam->Height());
    // The front camera shows a mirror image; on a turned display that is a flip along the texture's height.
    const bool mirrorX = _usingFrontCamera && !rotated;
    // Two flips cancel out: a front camera on a turned display whose frames are already upside
    // down needs none.
    const bool flipY = _webcam->VerticallyMirrored() != (_usingFrontCamera && rotated);
    _display.SetTextureRect(CoverWindow(textureAspect, display.X / display.Y, _zoomLevel, mirrorX, flipY));
}

void CameraSource::HandlePinchZoom() {
    const auto& touches = _canvas.GetInput().Touches;
    // -1 stands for no pinch.
    const float distance = touches.size() < 2 ? -1 : (touches[0].Position - touches[1].Position).Length();
    // Needs a distance from the previous frame too: fingers going from 200 to 300 apart take a
    // zoom of 1 to 1.5.
    if (distance > 0 && _prevPinchDistance > 0)
        _zoomLevel = std::clamp(distance / _prevPinchDistance * _zoomLevel, 1.0f, MaxZoom);
    // Stored without a pinch as well, so that the next one starts afresh and the zoom does not
    // jump.
    _prevPinchDistance = distance;
}

void CameraSource::OnCaptureButton() {
    if (!_isPreviewActive || !_webcam || _processing)
        return;
    const platform::Texture frame = _webcam->Frame();
    _tasks.Start(
        Capture(FaceImageBridge::FromCameraPixels(frame.Pixels(), frame.Width(), frame.Height(),
                                                  _webcam->RotationAngle(), platform::Device::Current().IsMobile())));
}

Task<> CameraSource::Capture(FaceImage image) {
    AppController& app = AppController::Instance();
    _processing = true;
    // Clears what an earlier pause left, which would otherwise cancel this capture.
    _canceled = false;
    SetPlaying(false);
    app.ShowProcessing();
    // Lets the processing screen appear before the analysis starts.
    co_await platform::NextFrame();

    std::exception_ptr error;
    try {
        auto steps = AnalyzeAndShow(std::move(image));
        co_await steps;
    } catch (...) {
        // C++ allows no co_await inside a catch block, so the error is carried out of it and
        // reported below.
        error = std::current_exception();
    }
    if (error && !_canceled) {
        auto alert = app.ReportFailureAsync(error, "[CameraSource] Capture failed: ", "Analysis Failed",
                                            "The photo could not be analyzed.");
        co_await alert;
    }

    // Reached after success, a failed analysis and a cancel alike, so the processing screen does
    // not stay up.
    app.HideProcessing();
    _processing = false;
    // Not if the preview was left in the meantime or the app is paused; in the second case OnPause
    // plays the camera on return.
    if (_isPreviewActive && !_canceled)
        SetPlaying(true);
}

Task<> CameraSource::AnalyzeAndShow(FaceImage image) {
    std::optional<FacePipelineResult> result = co_await FacePipelineRunner::RunAsync(image, 0, false, FacePose::Detect);
    // The app may have been paused during the analysis; its result is then dropped without a
    // message.
    if (_canceled)
        co_return;
    // An empty result is a photo without a face and has a screen of its own, while failures arrive
    // as exceptions in Capture.
    if (!result) {
        AppController::Instance().ShowFaceNotFound(true, {});
        co_return;
    }
    auto shown = SaveAndShowPhoto(std::move(*result), "camera", std::move(image), 0);
    co_await shown;
}

} // namespace quorvane
