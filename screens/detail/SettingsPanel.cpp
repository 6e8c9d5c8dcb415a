/*
 * Builds the panel once and refreshes its contents whenever it opens. A tap on a measure, an item
 * or the text size goes first to the shared selection or the app settings, then the rows are
 * brought in line where needed, and last a callback tells the owner what changed. The rows are
 * thus a picture of the selection, not a second store of it. Pose taps go straight to the owner.
 */
#include "screens/detail/SettingsPanel.h"

#include "platform/ui/Controls.h"
#include "screens/shell/AppController.h"
#include "screens/shell/AppSettings.h"

#include <algorithm>

namespace quorvane {

using ui::Placement;

namespace {

constexpr float RowSpacing = 6;

struct ToggleLook {
    float Indent;
    float RowHeight;
    float Box;
    int FontSize;
};
// A label starts after the indent, the box and a gap of 10: 0 + 52 + 10 = 62 for a measure, 64 +
// 40 + 10 = 114 for an item. An item's box, at 64, thus stands nearly under the start of its
// measure's label.
constexpr ToggleLook MeasureRow{0, 68, 52, 36};
constexpr ToggleLook ItemRow{64, 56, 40, 30};

void AddToggleRow(ui::Node& list, const std::string& label, bool initial, std::function<void(bool)> onChange,
                  const ToggleLook& look) {
    constexpr ui::Color Tick{0.1f, 0.9f, 0.15f};
    auto& row = list.Add<ui::Toggle>(label, {}, initial, std::move(onChange));
    row.SetPreferredHeight(look.RowHeight);
    auto& box = row.Add<ui::Image>("Bg", Placement::At(ui::MiddleLeft, {look.Indent, 0}, {look.Box, look.Box}),
                                   ui::Grey(0.28f));
    row.SetOnGraphic(box.Add<ui::Image>("Check", Placement::Box({0.12f, 0.12f}, {0.88f, 0.88f}), Tick));
    row.Add<ui::Text>("Lbl", Placement::Fill({.Left = look.Indent + look.Box + 10}), label,
                      ui::TextStyle{.Size = look.FontSize, .Align = ui::MiddleLeft});
}

ui::Node& AddSectionHeader(ui::Node& list, const std::string& name, const std::string& title) {
    constexpr ui::TextStyle Style{.Size = 36, .Bold = true, .Tint = ui::Grey(0.7f), .Align = ui::BottomCentre};
    ui::Node& header = list.Add<ui::Text>(name, {}, title, Style);
    header.SetPreferredHeight(70);
    return header;
}

/// A button at one end of its row, `share` of the row wide less `innerGap`. Returns its label.
ui::Text& BuildRowEndButton(ui::Node& row, const std::string& label, bool left, float share, float innerGap,
                            Action action) {
    // The offsets keep 4 free above and below, and `innerGap` on the side facing the other button.
    // Two halves with a gap of 5 lie 10 apart; two steppers with a share of 0.25 leave 0.25 to
    // 0.75 of the row for the value.
    const Placement placement = left ? Placement::Box({0, 0}, {share, 1}, {0, 4, innerGap, 4})
                                     : Placement::Box({1 - share, 0}, {1, 1}, {innerGap, 4, 0, 4});
    return MakeLabelledButton(row, label, placement, Theme::Neutral, label, std::move(action)).Label;
}

void BuildHalfRowButton(ui::Node& row, const std::string& label, bool left, Action action) {
    BuildRowEndButton(row, label, left, 0.5f, 5, std::move(action));
}

void BuildStepperButton(ui::Node& row, const std::string& label, bool left, Action action) {
    BuildRowEndButton(row, label, left, 0.25f, 0, std::move(action)).SetFontSize(52);
}

ui::Node& MakePanelBase(ui::Node& dim) {
    // An unseen button with an empty action: it takes the taps that land on the panel, which would
    // otherwise reach the backdrop and close it.
    auto& base = dim.Add<ui::Button>("SettingsBase", {}, ui::Clear, [] {});
    base.SetShowsPress(false);
    return base;
}

} // namespace

// The backdrop takes its action from the member `_actions`, as the parameter has been moved from
// by then. Members are initialised in the order of their declaration, so `_actions` has to be
// declared before `_dim`.
SettingsPanel::SettingsPanel(ui::Node& canvas, MeasureSelection& selection, Actions actions)
    : _selection(selection), _actions(std::move(actions)),
      _dim(MakeBackdrop(canvas, "SettingsDim", ui::Clear, _actions.Close)), _base(MakePanelBase(_dim)),
      _panel(_base.Add<ui::ScrollView>("SettingsPanel", Placement::Fill(), ui::Black.WithAlpha(0.92f))) {
    // Escape leaves the panel open on the desktop, as Return does: Done and a tap beside it close it.
    _dim.SetKeyChoices({}, [] {});
    _panel.Add<ui::Text>("Header", Placement::AlongTop(16, 70), "MEASUREMENTS", Heading(44));
    ui::Node& list = MakeScrollContent(_panel, "Viewport", "List", {.Bottom = 12, .Top = 102});
    list.SetLayout(ui::ListLayout{.Spacing = RowSpacing, .Padding = {20, 4, 20, 4}});

    BuildAllNoneRow(list);
    // The measure rows have a container of their own, so a rebuild can destroy them without
    // touching the buttons around them.
    _measureRows = &list.Add("MeasureRows");
    _measureRows->SetLayout(ui::ListLayout{.Spacing = RowSpacing});
    BuildPoseRows(list);
    BuildTextSizeRow(list);
    AddExportRow(list, "Done", Theme::Primary, _actions.Close);
}

void SettingsPanel::BuildAllNoneRow(ui::Node& list) {
    ui::Node& row = list.Add("AllNone");
    row.SetPreferredHeight(76);
    BuildHalfRowButton(row, "All", true, [this] { OnAllNoneMeasures(true); });
    BuildHalfRowButton(row, "None", false, [this] { OnAllNoneMeasures(false); });
}

void SettingsPanel::BuildPoseRows(ui::Node& list) {
    _poseHeader = &AddSectionHeader(list, "PoseHeader", "POSE");
    for (std::size_t index = 0; index < PoseKeys.size(); ++index) {
        // Key, label and button share one index, which is bound in front so that the owner learns
        // which pose was tapped.
        _poseButtons[index] =
            &AddExportRow(list, PoseLabels[index], Theme::Neutral, std::bind_front(_actions.PoseRowTapped, index));
    }
}

void SettingsPanel::BuildTextSizeRow(ui::Node& list) {
    AddSectionHeader(list, "TextSizeHeader", "TEXT SIZE");
    ui::Node& row = list.Add("TextSizeRow");
    row.SetPreferredHeight(88);
    BuildStepperButton(row, "-", true, [this] { OnTextSizeDelta(-1); });
    BuildStepperButton(row, "+", false, [this] { OnTextSizeDelta(1); });
    _textSizeValue = &row.Add<ui::Text>("Value", Placement::Box({0.25f, 0}, {0.75f, 1}), "", Heading(44));
}

void SettingsPanel::Open(const std::optional<std::string>& forcedPose) {
    // The selection and the pose may have changed while the panel was closed, so it is filled
    // before it appears.
    RebuildMeasureRows();
    UpdatePoseRows(forcedPose);
    ShowTextSize();
    _dim.MoveToFront();
    _dim.SetActive(true);
}

void SettingsPanel::RebuildMeasureRows() {
    _measureRows->DestroyChildren();
    for (const auto& measure : _selection.Measures()) {
        AddToggleRow(*_measureRows, measure->Label(), measure->Enabled,
                     std::bind_front(&SettingsPanel::OnMeasureToggled, this, measure.get()), MeasureRow);
        // Item rows stand only under a measure that is on, which is why switching a measure can
        // change the number of rows.
        if (!measure->Enabled || !MeasureSelection::HasItemSwitches(*measure))
            continue;
        for (const MeasureItemInfo& item : measure->Items) {
            AddToggleRow(*_measureRows, item.Name, _selection.ItemOn(*measure, item.Name),
                         std::bind_front(&SettingsPanel::OnItemToggled, this, measure.get(), item.Name), ItemRow);
        }
    }
}

void SettingsPanel::UpdatePoseRows(const std::optional<std::string>& forcedPose) {
    _poseHeader->SetActive(forcedPose.has_value());
    for (std::size_t index = 0; index < PoseKeys.size(); ++index) {
        ui::Button& row = *_poseButtons[index];
        row.SetActive(forcedPose.has_value());
        row.SetColor(forcedPose == PoseKeys[index] ? Theme::Primary : Theme::Neutral);
        // Only the lateral row depends on IsLateralReady; the others stay usable.
        SetUsable(row, row, ParseForcedPose(PoseKeys[index]) != FacePose::Lateral || AppController::IsLateralReady());
    }
}

void SettingsPanel::ShowTextSize() {
    _textSizeValue->SetText(std::to_string(AppSettings::MeasureTextSize()));
}

void SettingsPanel::OnMeasureToggled(FaceMeasureBase* measure, bool isOn) {
    _selection.SwitchMeasure(*measure, isOn);
    RebuildMeasureRows();
    _actions.SelectionChanged();
}

void SettingsPanel::OnItemToggled(FaceMeasureBase* measure, const std::string& itemName, bool isOn) {
    _selection.SwitchItem(*measure, itemName, isOn);
    // The rows can stay while the measure is on. When its last item goes off, the measure goes
    // with it, and its item rows have to disappear.
    if (!measure->Enabled)
        RebuildMeasureRows();
    _actions.SelectionChanged();
}

void SettingsPanel::OnAllNoneMeasures(bool on) {
    for (const auto& measure : _selection.Measures())
        _selection.SwitchMeasure(*measure, on);
    // Rows and owner are updated once after the whole loop, not once per measure.
    RebuildMeasureRows();
    _actions.SelectionChanged();
}

void SettingsPanel::OnTextSizeDelta(int delta) {
    const int current = AppSettings::MeasureTextSize();
    const int size = std::clamp(current + delta, AppSettings::MinTextSize, AppSettings::MaxTextSize);
    // At either limit the clamp gives back the current size: the maximum plus 1 becomes the
    // maximum again, and nothing is stored or reported.
    if (size == current)
        return;
    AppSettings::SetMeasureTextSize(size);
    ShowTextSize();
    _actions.TextSizeChanged();
}

} // namespace quorvane
