// The builders of what the screens repeat: labels, buttons, rows, popups and scrolling lists.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "screens/shell/Theme.h"

#include <functional>
#include <string>

namespace quorvane {

using Action = std::function<void()>;

/// Bold, white and centred.
constexpr ui::TextStyle Heading(int size) {
    return {.Size = size, .Bold = true};
}

/// A child "Label" that fills its parent.
ui::Text& MakeLabel(ui::Node& parent, const std::string& text, int size = 40);

struct LabelledButton {
    ui::Button& Button;
    ui::Text& Label;
};
LabelledButton MakeLabelledButton(ui::Node& parent, const std::string& name, const ui::Placement& placement,
                                  ui::Color color, const std::string& label, Action action);

struct IconButton {
    ui::Button& Button;
    ui::Icon& Icon;
};
IconButton MakeIconButton(ui::Node& parent, const std::string& name, const ui::Placement& placement, ui::Color color,
                          const std::string& icon, Action action);

/// The arrow in a screen's top-left corner.
ui::Button& MakeBackButton(ui::Node& parent, const std::string& name, Action action);

/// A button that covers its parent and does not light up; hidden at first.
ui::Backdrop& MakeBackdrop(ui::Node& parent, const std::string& name, ui::Color color, Action action);

/// A full-width row of a list, named after its label.
ui::Button& AddExportRow(ui::Node& list, const std::string& label, ui::Color bg, Action action);

/// Lets a button take taps, or refuses them and fades `graphic`: its icon, or the button itself.
template <class Graphic>
void SetUsable(ui::Button& button, Graphic& graphic, bool usable) {
    button.SetInteractable(usable);
    graphic.SetColor(graphic.GetColor().WithAlpha(usable ? 1 : 0.3f));
}

/// Gives `view` a viewport and, along the viewport's top, the content that it scrolls. Returns the content.
ui::Node& MakeScrollContent(ui::ScrollView& view, const std::string& viewportName, const std::string& contentName,
                            ui::Insets viewportInsets = {});

/// A titled card in the middle of a backdrop that covers the parent; hidden at first.
class Popup {
public:
    struct Look {
        std::string Name;
        std::string CardName;
        float CardHeight = 0;
        std::string Title;
        int TitleSize = 48;
        /// From the card's top edge.
        float TitleTop = 30;
        float TitleHeight = 80;
        /// The card is scaled down when it would not leave a margin in its parent, also when that changes while it is
        /// open.
        bool ShrinksToFit = true;
    };

    /// `onDismiss` runs on a tap beside the card, or on the card outside its controls.
    Popup(ui::Node& parent, const Look& look, Action onDismiss);

    /// A list for AddExportRow that starts `top` below the card's top edge.
    ui::Node& AddList(const std::string& name, float top = 116);

    /// Shows it in front of its siblings.
    void Open();
    void Close() { _backdrop.SetActive(false); }
    [[nodiscard]] bool IsOpen() const { return _backdrop.IsActive(); }
    /// For a row that closes the popup and then does `action`.
    [[nodiscard]] Action Closing(Action action);
    /// What Return and Enter choose on the desktop, and what Escape does in place of dismissing.
    void SetKeyChoices(Action choose, Action cancel = {}) {
        _backdrop.SetKeyChoices(std::move(choose), std::move(cancel));
    }

    [[nodiscard]] ui::Node& Card() const { return _card; }
    [[nodiscard]] ui::Text& Title() const { return _title; }

private:
    ui::Backdrop& _backdrop;
    ui::Node& _card;
    ui::Text& _title;
};

/// Tells a screen, asked once a frame, when it has to lay itself out again.
class SizeWatch {
public:
    /// Whether `size` differs from the last one that did.
    bool Changed(ui::Point size);

private:
    ui::Point _lastCanvasSize;
};

} // namespace quorvane
