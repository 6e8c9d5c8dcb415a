// The root of the app: it starts the analysis, builds the user interface and switches between the screens.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "host/catalog/FaceClip.h"
#include "host/inference/LentThreads.h"
#include "platform/loop/TaskScope.h"
#include "platform/ui/Canvas.h"
#include "screens/shell/Overlays.h"

#include <filesystem>
#include <memory>

namespace quorvane {

class CameraSource;
class CatalogView;
class FaceDetailView;

/// One exists at a time, within the life of the frame loop. Main thread only.
class AppController {
public:
    enum class AppScreen { Catalog = 0, Camera = 1, Detail = 2 };

    /// Which commands of the desktop menu can be given now.
    struct MenuState {
        bool CanOpen = false;
        bool CanChangeSettings = false;
        /// Copy and Save As.
        bool CanExport = false;
        bool ShowsVideo = false;

        friend bool operator==(const MenuState&, const MenuState&) = default;
    };

    /// Starts the app on the networks among the built-in resources.
    static std::unique_ptr<AppController> AutoInit();

    /// Ends with the catalog on screen.
    explicit AppController(std::shared_ptr<IQuorvaneInference> inference);
    /// Stops the frame loop's workers, which may be inside the analysis, before anything else goes.
    ~AppController();
    AppController(const AppController&) = delete;
    AppController& operator=(const AppController&) = delete;

    /// Throws when there is no controller.
    static AppController& Instance();
    /// Null when there is no controller.
    static IQuorvaneInference* Inference();
    /// Whether side profiles can be segmented.
    static bool IsLateralReady();
    /// The app's own networks were to be loaded and the face detector's or the landmark network's could not be: no
    /// analysis finds a face.
    static bool NetworksAreUnusable();
    static std::string ManualUrl();
    /// True for a moment after the app returns on Android, so that the tap that brought it back does nothing more.
    static bool ResumeInputGuardActive();

    [[nodiscard]] ui::Canvas& Canvas() { return _canvas; }
    [[nodiscard]] CatalogView& Catalog() { return *_catalog; }
    [[nodiscard]] CameraSource& Camera() { return *_camera; }
    [[nodiscard]] FaceDetailView& Detail() { return *_detail; }
    [[nodiscard]] AppScreen Screen() const { return _screen; }

    // Switching screens, which never touches an overlay

    void ShowCatalog();
    void ShowCamera();
    /// A fresh analysis, with the default measures.
    void ShowDetail(std::unique_ptr<FaceClip> clip);
    /// A stored item, with its stored measures.
    void ShowDetailFromCatalog(std::unique_ptr<FaceClip> clip);
    void ShowFaceNotFound(bool retryToCamera, const platform::Texture& failedImage);

    // Overlays

    void ShowProcessing(Action onCancel = {}, const std::string& title = ProcessingOverlay::DefaultProcessingTitle);
    void SetProcessingStatus(const std::string& status) { _processing->SetStatus(status); }
    void HideProcessing() { _processing->Hide(); }
    [[nodiscard]] bool IsProcessing() const { return _processing->IsShown(); }
    /// "Frame 5 of 100 (5%) — about 0:38 left", for work that began at `startTime` on the frame loop's clock.
    static std::string FormatFrameProgress(int done, int total, float startTime);

    /// Yields true for OK. While another dialog waits for its answer, shows nothing and yields false at once.
    platform::Task<bool> ShowDialogAsync(const std::string& title, const std::string& message,
                                         const std::string& okLabel, const std::optional<std::string>& cancelLabel);
    platform::Task<bool> ShowConfirmAsync(const std::string& title, const std::string& message,
                                          const std::string& okLabel, const std::string& cancelLabel);
    platform::Task<> ShowAlertAsync(const std::string& title, const std::string& message, const std::string& okLabel);

    /// A dialog waits for its answer.
    [[nodiscard]] bool IsDialogPending() const { return _dialog->IsPending(); }
    /// An alert that no work waits for, such as a failure told once the work that met it has ended.
    void Tell(const std::string& title, const std::string& message);
    /// How work under the processing overlay reports its error: in the log after `logPrefix`, then, with the overlay
    /// hidden, in an alert that gives `what` and the error's message.
    platform::Task<> ReportFailureAsync(const std::exception_ptr& error, const std::string& logPrefix,
                                        const std::string& title, const std::string& what);

    void ShowSettings() { _settings->Show(); }
    void HideSettings() { _settings->Hide(); }
    void ShowAbout() { _about->Show(); }
    void HideAbout() { _about->Hide(); }

    // The desktop menu. No overlay covers it, so its commands do nothing unless NativeMenuState allows them.

    [[nodiscard]] MenuState NativeMenuState() const;
    void OnNativeMenuAbout() { ShowAbout(); }
    void OnNativeMenuHelp();
    void OnNativeMenuSettings();
    void OnNativeMenuOpenLogs();
    void OnNativeMenuOpenFile(const std::filesystem::path& path);
    void OnNativeMenuCopy();
    void OnNativeMenuPaste() {}
    void OnNativeMenuSaveFile(const std::filesystem::path& path);
    void OnNativeMenuPrint();

private:
    void BuildUI();
    void LeaveForDetail();
    void HandleBackKey();
    void ApplyResumeInputBlock();
    void OnPause(bool paused);

    std::shared_ptr<IQuorvaneInference> _inference;
    /// The frame loop's pool, which cuts the landmark network's windows.
    LentThreads _windowThreads;
    ui::Canvas _canvas;
    std::optional<ProcessingOverlay> _processing;
    std::optional<AboutOverlay> _about;
    std::optional<SettingsOverlay> _settings;
    std::optional<ConfirmOverlay> _dialog;
    std::unique_ptr<FaceDetailView> _detail;
    std::unique_ptr<CatalogView> _catalog;
    std::unique_ptr<CameraSource> _camera;
    AppScreen _screen = AppScreen::Catalog;
    float _resumeInputBlockUntil = 0;
    platform::Subscription _onUpdate;
    platform::Subscription _onPause;
    platform::TaskScope _told;
};

} // namespace quorvane
