// The detail screen's buttons: the way back, the row of actions, and "Try Again".
#pragma once

#include "screens/detail/DetailLayout.h"
#include "screens/shell/Widgets.h"

#include <vector>

namespace quorvane {

class ActionBar {
public:
    struct Actions {
        Action Back;
        Action Export;
        Action MeasureSettings;
        Action ToggleLandmarks;
        Action PhotoTools;
        Action Rotate;
        Action Delete;
        Action Retry;
    };

    /// Hidden at first.
    ActionBar(ui::Node& safeArea, const Actions& actions);

    /// Rotate and Photo Tools join the row only for an entry that keeps its original photo.
    void SetPhotoToolsAvailable(bool available) { _photoToolsAvailable = available; }
    /// The back button and the row.
    void SetDetailButtonsVisible(bool visible);
    /// The back button, and "Try Again" on request.
    void ShowWayOut(bool withRetry);
    void Hide();

    void ShowLandmarksOn(bool on) { _landmarks.Label.SetText(on ? "LM" : "OFF"); }
    void ApplyActionBarLayout(const DetailLayout::Metrics& metrics, bool topBar);
    /// On the canvas, where the layout puts it, shown or not.
    [[nodiscard]] ui::Rect BackButtonRect() const { return _back.CanvasRect(); }

private:
    [[nodiscard]] std::vector<ui::Node*> ActionRowOrder() const;

    ui::Node& _back;
    ui::Node& _export;
    ui::Node& _measureSettings;
    LabelledButton _landmarks;
    ui::Node& _photoTools;
    ui::Node& _rotate;
    ui::Node& _delete;
    ui::Node& _retry;
    bool _photoToolsAvailable = false;
};

} // namespace quorvane
