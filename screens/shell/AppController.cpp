/*
 * Holds the app together: the constructor prepares the analysis, the settings and the user
 * interface and ends at the catalog, and the destructor takes them down in a fixed order. One of
 * three screens is current, and each switch puts the others away before it opens its own. The
 * overlays are separate from that; the dialog among them gives its answer through a task. The
 * frame loop calls in on each update, for the Back key and for the short block on input after a
 * return to the app. Static queries reach the running controller through one pointer.
 */
#include "screens/shell/AppController.h"

#include "core/image/NumberFormat.h"
#include "core/pipeline/FacePipeline.h"
#include "host/catalog/FaceCatalog.h"
#include "host/image/FacePipelineRunner.h"
#include "host/inference/TellurQuorvaneInference.h"
#include "platform/android/AndroidBridge.h"
#include "platform/system/Locale.h"
#include "platform/system/Preferences.h"
#include "platform/system/SystemServices.h"
#include "screens/camera/CameraSource.h"
#include "screens/catalog/CatalogView.h"
#include "screens/detail/Exports.h"
#include "screens/detail/FaceDetailView.h"
#include "screens/shell/AppSettings.h"
#include "screens/shell/SafeAreaPanel.h"
#include "screens/shell/UserFileError.h"

#include <fmt/format.h>

#include <cmath>

namespace quorvane {

using platform::Device;
using platform::FrameLoop;
using platform::SystemServices;
using platform::Task;
namespace Log = platform::Log;

namespace {

constexpr float CanvasWidth = 1080;
constexpr float ResumeInputBlockSeconds = 1;

// Among the built-in resources.
constexpr const char* ManualUrlApp = "manual/desktop.html";
constexpr const char* ManualUrlMobile = "manual/mobile.html";

AppController* instance = nullptr;

// Projects the average time per frame so far onto the frames left: 5 of 100 done in 2 seconds
// gives 0.4 * 95 = 38, shown as 0:38. It gives nothing while the average rests on fewer than five
// frames or on no more than a second, and the negated comparison also turns away NaN.
std::string TimeLeft(int done, int total, float elapsedSeconds) {
    constexpr int FramesBeforeEstimating = 5;
    if (done >= total || done < FramesBeforeEstimating || !(elapsedSeconds > 1))
        return "";
    const float remaining = elapsedSeconds / static_cast<float>(done) * static_cast<float>(total - done);
    const auto seconds = static_cast<long long>(std::ceil(remaining));
    return fmt::format(" — about {}:{:02} left", seconds / 60, seconds % 60);
}

/// Of the log file that could not be made as the app started.
std::string WhyNoLog(const std::exception_ptr& failure) {
    std::filesystem::path file;
    int cause = 0;
    try {
        // Rethrowing is how the type behind an exception_ptr is found. The pointer must not be
        // null, which OnNativeMenuOpenLogs checks first. For another kind of error the path stays
        // empty and the cause 0, so the reason comes from WhyNotWritten.
        std::rethrow_exception(failure);
    } catch (const platform::FileError& error) {
        file = error.Path();
        cause = error.code().value();
    } catch (...) {
        // Named by none.
    }
    // What is in its place, a link or a folder, was also in the way of the log before it.
    const std::string why = cause == EEXIST || cause == ELOOP
                                ? "Something else has its name there, which Quorvane does not replace."
                                : UserFileError::WhyNotWritten(failure, file.parent_path());
    return UserFileError::Message(
        "Quorvane could not make its log file as it started, so there is no log to open:", file, why);
}

} // namespace

std::unique_ptr<AppController> AppController::AutoInit() {
    auto inference = std::make_shared<TellurQuorvaneInference>();
    inference->Load();
    return std::make_unique<AppController>(std::move(inference));
}

AppController::AppController(std::shared_ptr<IQuorvaneInference> inference)
    : _inference(std::move(inference)), _windowThreads(FrameLoop::Current().Workers()), _canvas("AppUI", CanvasWidth) {
    // From here on Instance() answers, though the screens and overlays do not exist until BuildUI
    // has run.
    instance = this;
    FrameLoop& loop = FrameLoop::Current();
    loop.TargetFrameRate = 60;
    _onUpdate = loop.Update.Add([this] {
        HandleBackKey();
        ApplyResumeInputBlock();
    });
    _onPause = loop.Paused.Add([this](bool paused) { OnPause(paused); });

    // The pipeline gets plain pointers to what this object holds, so the destructor has to take
    // them back before the members go.
    FacePipeline::Initialize(_inference.get(), &_windowThreads);
    NumberFormat::SetDecimalSeparator(platform::Locale::DecimalSeparator());
    platform::Preferences::DiscardLeftovers();
    AppSettings::Start();
    Exports::DiscardLeftovers();
    BuildUI();
    ShowCatalog();
}

AppController::~AppController() {
    FrameLoop::Current().StopWorkers();
    // The screens are reset by hand because members would otherwise go only after this body, when
    // the catalog is released, the pipeline has no inference and Instance() throws.
    _camera.reset();
    _catalog.reset();
    _detail.reset();
    FaceCatalog::Release();
    FacePipeline::Initialize(nullptr);
    instance = nullptr;
}

void AppController::BuildUI() {
    _canvas.Add<ui::Image>("Background", ui::Placement::Fill(), ui::Black);
    auto& safeArea = _canvas.Add<SafeAreaPanel>("SafeArea");
    safeArea.Apply();

    _detail = std::make_unique<FaceDetailView>(_canvas, safeArea);
    _catalog = std::make_unique<CatalogView>(_canvas, safeArea);
    _camera = std::make_unique<CameraSource>(_canvas, safeArea);
    // Puts the safe area in front of what the screens have added to the canvas. The overlays are
    // made afterwards, so this does not put them behind it.
    safeArea.MoveToFront();

    _processing.emplace(_canvas);
    _about.emplace(_canvas);
    _settings.emplace(_canvas);
    _dialog.emplace(_canvas);
}

AppController& AppController::Instance() {
    if (!instance)
        throw std::logic_error("The app is not running.");
    return *instance;
}

IQuorvaneInference* AppController::Inference() {
    return instance ? instance->_inference.get() : nullptr;
}

// Judges only the app's own inference class: with no controller, or with another implementation,
// the cast gives null and the answer is false.
bool AppController::NetworksAreUnusable() {
    const auto* host = dynamic_cast<const TellurQuorvaneInference*>(Inference());
    return host && !host->IsReady();
}

bool AppController::IsLateralReady() {
    const auto* host = dynamic_cast<const TellurQuorvaneInference*>(Inference());
    return host && host->IsU2NetReady();
}

std::string AppController::ManualUrl() {
    const Device& device = Device::Current();
    return platform::FileUrl(device.ResourcesDir / (device.IsMobile() ? ManualUrlMobile : ManualUrlApp));
}

bool AppController::ResumeInputGuardActive() {
    return instance && FrameLoop::Current().Now() < instance->_resumeInputBlockUntil;
}

void AppController::ShowCatalog() {
    _camera->PausePreview();
    _detail->Hide();
    _catalog->Show();
    _screen = AppScreen::Catalog;
}

void AppController::ShowCamera() {
    _detail->Hide();
    _catalog->Hide();
    _camera->StartPreview();
    _screen = AppScreen::Camera;
}

// The common first half of the three ways into the detail screen; the caller then has its own
// content shown there.
void AppController::LeaveForDetail() {
    _camera->PausePreview();
    _catalog->Hide();
    // Set before the detail screen is shown, so that Back leads to the catalog even when showing fails.
    _screen = AppScreen::Detail;
}

void AppController::ShowDetail(std::unique_ptr<FaceClip> clip) {
    LeaveForDetail();
    _detail->Show(std::move(clip));
}

void AppController::ShowDetailFromCatalog(std::unique_ptr<FaceClip> clip) {
    LeaveForDetail();
    _detail->ShowFromCatalog(std::move(clip));
}

void AppController::ShowFaceNotFound(bool retryToCamera, const platform::Texture& failedImage) {
    LeaveForDetail();
    _detail->ShowFaceNotFound(retryToCamera, failedImage);
}

// Back arrives as Escape. It is ignored while the processing overlay is up, so it cannot leave a
// screen in the middle of work. On the catalog it sends the app to the background instead of
// ending it.
void AppController::HandleBackKey() {
    if (!Device::Current().IsAndroid() || !_canvas.GetInput().EscapePressedThisFrame || IsProcessing())
        return;
    if (_screen != AppScreen::Catalog)
        ShowCatalog();
    else
        platform::AndroidBridge::CurrentActivity().Call("moveTaskToBack", true);
}

// Runs on each update, so the controls come back by themselves once the time is over.
void AppController::ApplyResumeInputBlock() {
    _canvas.SetControlsEnabled(!ResumeInputGuardActive());
}

void AppController::OnPause(bool paused) {
    if (paused || !Device::Current().IsAndroid())
        return;
    // A return at 20.0 seconds keeps the controls off until 21.0. The block is also applied right
    // here, so that it does not have to wait for the next update.
    _resumeInputBlockUntil = FrameLoop::Current().Now() + ResumeInputBlockSeconds;
    ApplyResumeInputBlock();
}

void AppController::ShowProcessing(Action onCancel, const std::string& title) {
    _processing->Show(std::move(onCancel), title);
}

std::string AppController::FormatFrameProgress(int done, int total, float startTime) {
    using platform::Locale::Grouped;
    // An unknown total leaves out the percentage and the estimate, and keeps zero out of the
    // division below.
    if (total <= 0)
        return "Frame " + Grouped(done);
    // Rounds to the nearest whole number, in the default mode with ties going to the even one: 1
    // of 8 is 12.5 and shows as 12%.
    const long percent = std::lrint(static_cast<float>(done) * 100 / static_cast<float>(total));
    return fmt::format("Frame {} of {} ({}%){}", Grouped(done), Grouped(total), percent,
                       TimeLeft(done, total, FrameLoop::Current().Now() - startTime));
}

Task<bool> AppController::ShowDialogAsync(const std::string& title, const std::string& message,
                                          const std::string& okLabel, const std::optional<std::string>& cancelLabel) {
    return _dialog->Ask(title, message, okLabel, cancelLabel);
}

Task<bool> AppController::ShowConfirmAsync(const std::string& title, const std::string& message,
                                           const std::string& okLabel, const std::string& cancelLabel) {
    return ShowDialogAsync(title, message, okLabel, cancelLabel);
}

Task<> AppController::ShowAlertAsync(const std::string& title, const std::string& message, const std::string& okLabel) {
    auto answer = ShowDialogAsync(title, message, okLabel, std::nullopt);
    co_await answer;
}

void AppController::Tell(const std::string& title, const std::string& message) {
    // The scope holds the task, as no caller waits for it.
    _told.Start(ShowAlertAsync(title, message, "OK"));
}

Task<> AppController::ReportFailureAsync(const std::exception_ptr& error, const std::string& logPrefix,
                                         const std::string& title, const std::string& what) {
    // This method is not a coroutine, so the log entry and the hiding happen during the call,
    // whether or not the returned task is awaited yet. The overlay goes before the alert so that
    // it does not stay up until the user answers.
    Log::Error(logPrefix + FacePipelineRunner::SafeDescribe(error));
    HideProcessing();
    return ShowAlertAsync(title, what + "\n\n" + FacePipelineRunner::SafeMessage(error), "OK");
}

AppController::MenuState AppController::NativeMenuState() const {
    // A dialog belongs to work that goes on once it is answered.
    const bool idle = !IsProcessing() && !_dialog->IsPending();
    // Work started beneath the Settings overlay could have its settings changed while it runs.
    const bool canStartWork = idle && !_settings->IsShown();
    // With Settings open and nothing else going on, CanChangeSettings is true while CanOpen and
    // CanExport are false.
    return {.CanOpen = canStartWork,
            .CanChangeSettings = idle,
            .CanExport = canStartWork && _detail->IsViewingClip(),
            .ShowsVideo = _detail->IsViewingVideo()};
}

void AppController::OnNativeMenuHelp() {
    SystemServices::Current().OpenUrl(ManualUrl());
}

void AppController::OnNativeMenuSettings() {
    if (NativeMenuState().CanChangeSettings)
        ShowSettings();
}

void AppController::OnNativeMenuOpenLogs() {
    const std::filesystem::path logFile = Log::FilePath();
    if (!logFile.empty()) {
        if (logFile.has_parent_path())
            SystemServices::Current().OpenUrl(platform::FileUrl(logFile.parent_path()));
        return;
    }
    // With a stored failure the user is also told the reason; without one, this warning is all
    // that happens.
    Log::Warning("[AppController] This platform has no player log file.");
    if (const std::exception_ptr failure = Log::FileFailure())
        Tell("No Log", WhyNoLog(failure));
}

void AppController::OnNativeMenuOpenFile(const std::filesystem::path& path) {
    if (!NativeMenuState().CanOpen)
        return;
    // The import is run by the catalog screen, so that screen is brought up first.
    ShowCatalog();
    _catalog->RunImportAsync(path);
}

void AppController::OnNativeMenuCopy() {
    if (NativeMenuState().CanExport)
        _detail->CopyImageToClipboard();
}

void AppController::OnNativeMenuSaveFile(const std::filesystem::path& path) {
    if (NativeMenuState().CanExport)
        _detail->SaveToPath(path);
}

void AppController::OnNativeMenuPrint() {
    _detail->PrintCurrent();
}

} // namespace quorvane
