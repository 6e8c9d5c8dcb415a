/*
 * Joins the measures' lines into one text node inside a scroll view, and reads that same node back
 * for export.
 */
#include "screens/detail/StatisticsPanel.h"

#include "screens/shell/Widgets.h"

#include <fmt/format.h>

namespace quorvane {

using ui::Placement;

namespace {

ui::Text& MakeScrollingText(ui::ScrollView& scroll) {
    // The last lines can be scrolled clear of the buttons that float over the panel in landscape.
    constexpr float RoomBelow = 200;
    ui::Node& content = MakeScrollContent(scroll, "MeasViewport", "MeasContent");
    content.SetLayout(ui::ListLayout{.Padding = {.Bottom = RoomBelow}});
    return content.Add<ui::Text>("MeasText", {}, "", ui::TextStyle{.Align = ui::TopLeft});
}

} // namespace

// The members are initialised in the order of their declaration, and each is the parent of the
// next: panel, scroll view, text.
StatisticsPanel::StatisticsPanel(ui::Node& canvas)
    : _panel(canvas.Add<ui::Image>("MeasPanel", {}, ui::Black.WithAlpha(0.72f))),
      _scroll(_panel.Add<ui::ScrollView>("MeasScroll", Placement::Fill({16, 8, 8, 8}))),
      _text(MakeScrollingText(_scroll)) {
    SetShown(false);
}

void StatisticsPanel::SetLines(std::span<const std::string> lines) {
    _text.SetText(fmt::to_string(fmt::join(lines, "\n")));
    _scroll.ScrollToTop();
}

std::string StatisticsPanel::ExportText() const {
    constexpr const char* WhiteSpace = " \t\r\n";
    std::string text = _text.GetText();
    // For "ab \n" the last other character is at 1, so the erase starts at 2. Without one, npos +
    // 1 wraps to 0 and all the text goes; the erase after it then finds nothing to remove.
    text.erase(text.find_last_not_of(WhiteSpace) + 1);
    text.erase(0, text.find_first_not_of(WhiteSpace));
    return text;
}

void StatisticsPanel::ApplyLayout(const ui::Rect& rect, int fontSize) {
    _panel.Place(Placement::Exactly(rect));
    _text.SetFontSize(fontSize);
}

} // namespace quorvane
