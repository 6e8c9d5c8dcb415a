/*
 * Builds the widgets that the screens repeat: each builder adds nodes under a given parent and
 * returns references to them. A popup nests its title in a card and the card in a backdrop, so
 * switching the backdrop on or off shows or hides the whole. The backdrop also scales the card
 * whenever it is laid out.
 */
#include "screens/shell/Widgets.h"

#include "screens/shell/UIIcons.h"

#include <algorithm>

namespace quorvane {

using ui::Placement;

namespace {

constexpr float RowHeight = 88;
constexpr float CardWidth = 700;
/// The room that a card keeps above and below itself, together.
constexpr float CardMargin = 60;

/// Scales its card down whenever it is laid out, so that the card keeps its margin as the window changes, even while
/// it is open.
class FittingBackdrop : public ui::Backdrop {
public:
    using ui::Backdrop::Backdrop;
    void Fit(ui::Node& card) { _card = &card; }

protected:
    void OnArranged() override {
        // Stays null for a popup whose look does not shrink to fit.
        if (!_card)
            return;
        // A card 900 high in a backdrop 800 high gets 800 / (900 + 60), about 0.83, and so takes
        // up 750. The cap of 1 keeps a small card from growing.
        const float scale = std::min(1.0f, ArrangedRect(*this).Height / (ArrangedRect(*_card).Height + CardMargin));
        _card->SetScale({scale, scale});
    }

private:
    ui::Node* _card = nullptr;
};

} // namespace

ui::Text& MakeLabel(ui::Node& parent, const std::string& text, int size) {
    return parent.Add<ui::Text>("Label", Placement::Fill(), text, Heading(size));
}

LabelledButton MakeLabelledButton(ui::Node& parent, const std::string& name, const Placement& placement,
                                  ui::Color color, const std::string& label, Action action) {
    auto& button = parent.Add<ui::Button>(name, placement, color, std::move(action));
    return {button, MakeLabel(button, label)};
}

IconButton MakeIconButton(ui::Node& parent, const std::string& name, const Placement& placement, ui::Color color,
                          const std::string& icon, Action action) {
    auto& button = parent.Add<ui::Button>(name, placement, color, std::move(action));
    return {button, UIIcons::MakeIcon(button, icon)};
}

ui::Button& MakeBackButton(ui::Node& parent, const std::string& name, Action action) {
    return MakeIconButton(parent, name, Placement::At(ui::TopLeft, {20, -20}, {120, 120}), Theme::Floating,
                          "arrow_back", std::move(action))
        .Button;
}

ui::Backdrop& MakeBackdrop(ui::Node& parent, const std::string& name, ui::Color color, Action action) {
    auto& backdrop = parent.Add<ui::Backdrop>(name, Placement::Fill(), color, std::move(action));
    backdrop.SetActive(false);
    return backdrop;
}

ui::Button& AddExportRow(ui::Node& list, const std::string& label, ui::Color bg, Action action) {
    ui::Button& row = MakeLabelledButton(list, label, {}, bg, label, std::move(action)).Button;
    row.SetPreferredHeight(RowHeight);
    return row;
}

ui::Node& MakeScrollContent(ui::ScrollView& view, const std::string& viewportName, const std::string& contentName,
                            ui::Insets viewportInsets) {
    ui::Node& content =
        view.Add(viewportName, Placement::Fill(viewportInsets)).Add(contentName, Placement::AlongTop(0, 0));
    view.SetContent(content);
    return content;
}

// The members are initialised in the order of their declaration, which matters here: each node is
// the parent of the next.
Popup::Popup(ui::Node& parent, const Look& look, Action onDismiss)
    : _backdrop(parent.Add<FittingBackdrop>(look.Name, Placement::Fill(), Theme::Backdrop, std::move(onDismiss))),
      _card(_backdrop.Add<ui::Image>(look.CardName, Placement::At(ui::Centre, {}, {CardWidth, look.CardHeight}),
                                     Theme::Card)),
      _title(_card.Add<ui::Text>("Title", Placement::AlongTop(look.TitleTop, look.TitleHeight), look.Title,
                                 Heading(look.TitleSize))) {
    _backdrop.SetActive(false);
    // The cast holds because the constructor itself added a FittingBackdrop; the header knows only
    // the base class.
    if (look.ShrinksToFit)
        static_cast<FittingBackdrop&>(_backdrop).Fit(_card);
}

ui::Node& Popup::AddList(const std::string& name, float top) {
    ui::Node& list = _card.Add(name, Placement::AlongTop(top, 0));
    list.SetLayout(ui::ListLayout{.Spacing = 10, .Padding = {.Left = 40, .Right = 40}});
    return list;
}

void Popup::Open() {
    // Siblings added after the popup would otherwise cover it.
    _backdrop.MoveToFront();
    _backdrop.SetActive(true);
}

// The returned action holds `this`, so the popup must outlive it and stay where it is in memory.
// It closes first, so that an `action` that opens this popup again is not undone.
Action Popup::Closing(Action action) {
    return [this, action = std::move(action)] {
        Close();
        action();
    };
}

bool SizeWatch::Changed(ui::Point size) {
    constexpr float Tolerance = 1e-5f;
    // Measured from the last size reported, not the last one asked about, so slow drift adds up:
    // three steps of 0.000004 in one direction pass the tolerance at the third.
    if ((size - _lastCanvasSize).Length() < Tolerance)
        return false;
    _lastCanvasSize = size;
    return true;
}

} // namespace quorvane
