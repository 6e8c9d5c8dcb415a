// The "MEASUREMENTS" panel: which measures and items are shown, a photo's pose, and the size of the labels.
#pragma once

#include "screens/detail/ForcedPose.h"
#include "screens/detail/MeasureSelection.h"
#include "screens/shell/Widgets.h"

#include <optional>

namespace quorvane {

class SettingsPanel {
public:
    struct Actions {
        /// "Done", or a tap beside the panel.
        Action Close;
        Action SelectionChanged;
        Action TextSizeChanged;
        /// With an index into PoseKeys.
        std::function<void(std::size_t)> PoseRowTapped;
    };

    /// Hidden at first.
    SettingsPanel(ui::Node& canvas, MeasureSelection& selection, Actions actions);

    /// The pose rows are offered only with a `forcedPose`, the entry's key.
    /// Shows it in front of its siblings.
    void Open(const std::optional<std::string>& forcedPose);
    void Close() { _dim.SetActive(false); }
    [[nodiscard]] bool IsOpen() const { return _dim.IsActive(); }

    void ApplyLayout(const ui::Rect& rect) { _base.Place(ui::Placement::Exactly(rect)); }

private:
    void BuildAllNoneRow(ui::Node& list);
    void BuildPoseRows(ui::Node& list);
    void BuildTextSizeRow(ui::Node& list);

    void RebuildMeasureRows();
    void UpdatePoseRows(const std::optional<std::string>& forcedPose);
    void ShowTextSize();

    void OnMeasureToggled(FaceMeasureBase* measure, bool isOn);
    void OnItemToggled(FaceMeasureBase* measure, const std::string& itemName, bool isOn);
    void OnAllNoneMeasures(bool on);
    void OnTextSizeDelta(int delta);

    MeasureSelection& _selection;
    Actions _actions;
    /// A dialog to the canvas, which holds the panel: a press on the screen as it was before the panel last came
    /// or went reaches neither the panel nor what lies behind it.
    ui::Backdrop& _dim;
    /// Keeps the presses between the panel's controls, which would otherwise close it as the dim's.
    ui::Node& _base;
    ui::ScrollView& _panel;
    ui::Node* _measureRows = nullptr;
    ui::Node* _poseHeader = nullptr;
    std::array<ui::Button*, PoseKeys.size()> _poseButtons{};
    ui::Text* _textSizeValue = nullptr;
};

} // namespace quorvane
