// The detail screen: one opened photo or video with its measures.
#pragma once

#include "platform/ui/Canvas.h"
#include "screens/detail/ActionBar.h"
#include "screens/detail/ChartPanel.h"
#include "screens/detail/Exports.h"
#include "screens/detail/PhotoActions.h"
#include "screens/detail/SettingsPanel.h"
#include "screens/detail/VideoTools.h"

#include <filesystem>

namespace quorvane {

/// Keeps the screen's state and decides what is shown when; each of its members looks after one concern.
class FaceDetailView {
public:
    /// Builds the screen, hidden.
    FaceDetailView(ui::Canvas& canvas, ui::Node& safeArea);
    FaceDetailView(const FaceDetailView&) = delete;
    FaceDetailView& operator=(const FaceDetailView&) = delete;

    /// The running app's detail screen.
    static FaceDetailView& Instance();

    /// A fresh analysis, with the default measures. When they cannot be stored it is shown all the same, and then the
    /// error is thrown.
    void Show(std::unique_ptr<FaceClip> clip);
    /// A stored item, with its stored measures, or with those last used when it has none.
    void ShowFromCatalog(std::unique_ptr<FaceClip> clip);
    /// `failedImage` may be none.
    void ShowFaceNotFound(bool retryToCamera, const platform::Texture& failedImage);
    /// Closes every panel and popup and releases the item. Only the selection of measures remains.
    void Hide();

    [[nodiscard]] bool IsViewingClip() const { return _state == DetailState::Detail; }
    [[nodiscard]] bool IsViewingVideo() const { return _item.IsVideo(); }

    void CopyImageToClipboard() { _exports.CopyImageToClipboard(); }
    void SaveToPath(const std::filesystem::path& path) { _exports.SaveToPath(path); }
    platform::Task<bool> ExportVideoAsync(const std::filesystem::path& path) { return _exports.ExportVideoAsync(path); }
    void PrintCurrent() {}

private:
    enum class DetailState { Hidden = 0, Detail = 1, FaceNotFound = 2 };

    void ShowClip(std::unique_ptr<FaceClip> clip);
    void Update();
    void Redraw();
    void ApplyLayout();
    void ApplyPanelVisibility(const DetailLayout::Panels& panels, bool roomy);

    [[nodiscard]] bool HasOriginal() const;
    /// Gestures and playback rest meanwhile.
    [[nodiscard]] bool IsPanelOpen() const;
    void ClosePopups();

    void SetLandmarksOn(bool on);
    void OnLandmarkToggle();
    void SetChartOn(bool on);
    void OnChartToggle();
    void ResetChart();

    void OnMeasSettingsButton();
    void CloseSettingsPanel();
    void AfterMeasureChange();
    void SaveSelection();
    void OnPoseRowTapped(std::size_t index);
    void BeforeVideoExport();

    ui::Canvas& _canvas;
    DetailState _state = DetailState::Hidden;
    /// A frame of the shown item has been drawn.
    bool _hasMeasurements = false;
    /// The chart takes the statistics' place, where there is no room for both.
    bool _chartOn = false;
    SizeWatch _canvasSize;
    ShownItem _item;
    MeasureSelection _selection;

    // From back to front; a popup or the settings panel comes to the very front when it opens.
    Viewport _viewport;
    StatisticsPanel _statistics;
    SettingsPanel _settings;
    ui::Node& _faceNotFound;
    ActionBar _actionBar;
    Transport _transport;
    ChartPanel _chart;
    VideoTools _videoTools;
    PhotoActions _photoActions;
    Exports _exports;

    platform::Subscription _onUpdate;
};

} // namespace quorvane
