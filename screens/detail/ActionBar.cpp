/*
 * Builds the buttons once inside the given safe area, then only switches them on or off and moves
 * them. Apart from Retry they are created without a place, so a layout call has to follow before
 * they stand where they belong. Visibility and placement both walk the same row order. After a
 * change of photo tools availability, both have to run again, or the buttons shown and their
 * places no longer match.
 */
#include "screens/detail/ActionBar.h"

namespace quorvane {

namespace {

constexpr ui::Color ToolColor = ui::Black.WithAlpha(0.7f);
constexpr ui::Color RotateColor{0.1f, 0.4f, 0.1f};
constexpr float TintAlpha = 0.85f;

ui::Node& MakeActionButton(ui::Node& parent, const std::string& name, ui::Color color, const std::string& icon,
                           const Action& action) {
    return MakeIconButton(parent, name, {}, color, icon, action).Button;
}

} // namespace

ActionBar::ActionBar(ui::Node& safeArea, const Actions& actions)
    : _back(MakeBackButton(safeArea, "DetailBackBtn", actions.Back)),
      _export(MakeActionButton(safeArea, "ExportBtn", Theme::Primary.WithAlpha(TintAlpha), "share", actions.Export)),
      _measureSettings(MakeActionButton(safeArea, "MeasSettingsBtn", ToolColor, "analytics", actions.MeasureSettings)),
      _landmarks(MakeLabelledButton(safeArea, "LandmarkToggle", {}, Theme::Floating, "OFF", actions.ToggleLandmarks)),
      _photoTools(MakeActionButton(safeArea, "PhotoToolsBtn", ToolColor, "menu", actions.PhotoTools)),
      _rotate(MakeActionButton(safeArea, "RotateBtn", RotateColor.WithAlpha(TintAlpha), "autorenew", actions.Rotate)),
      _delete(MakeActionButton(safeArea, "DeleteBtn", Theme::Danger.WithAlpha(TintAlpha), "delete", actions.Delete)),
      _retry(MakeLabelledButton(safeArea, "RetryBtn", ui::Placement::At(ui::BottomCentre, {0, 60}, {280, 120}),
                                Theme::Floating, "Try Again", actions.Retry)
                 .Button) {
    _landmarks.Label.SetBestFitMinSize(DetailLayout::SmallestLabelSize);
    Hide();
}

// The order is that of the screen, from left to right. The last button takes the right end, which
// is Photo Tools in the row of six and Delete in the row of four.
std::vector<ui::Node*> ActionBar::ActionRowOrder() const {
    if (_photoToolsAvailable)
        return {&_export, &_measureSettings, &_landmarks.Button, &_rotate, &_delete, &_photoTools};
    return {&_export, &_measureSettings, &_landmarks.Button, &_delete};
}

void ActionBar::SetDetailButtonsVisible(bool visible) {
    _back.SetActive(visible);
    // These two go off first because the row may leave them out, and they would then stay on from
    // an entry that had them. Where the row does hold them, the loop sets them again.
    _rotate.SetActive(false);
    _photoTools.SetActive(false);
    for (ui::Node* button : ActionRowOrder())
        button->SetActive(visible);
}

// The row stays as it is, so a caller that wants nothing but the way out hides the bar first.
void ActionBar::ShowWayOut(bool withRetry) {
    _back.SetActive(true);
    _retry.SetActive(withRetry);
}

void ActionBar::Hide() {
    SetDetailButtonsVisible(false);
    _retry.SetActive(false);
}

void ActionBar::ApplyActionBarLayout(const DetailLayout::Metrics& metrics, bool topBar) {
    _back.Place(DetailLayout::BackButton(metrics, topBar));
    const std::vector<ui::Node*> row = ActionRowOrder();
    const auto count = static_cast<int>(row.size());
    for (int index = 0; index < count; ++index)
        row[index]->Place(DetailLayout::ActionButton(metrics, topBar, index, count));
    _landmarks.Label.SetFontSize(DetailLayout::LandmarkLabelSize(metrics));
}

} // namespace quorvane
