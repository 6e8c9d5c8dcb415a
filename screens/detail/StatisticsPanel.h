// The scrolling text of the measures' values.
#pragma once

#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"

#include <span>
#include <string>

namespace quorvane {

class StatisticsPanel {
public:
    /// Hidden at first.
    explicit StatisticsPanel(ui::Node& canvas);

    /// Scrolls back to the first line.
    void SetLines(std::span<const std::string> lines);
    /// Without white space at either end.
    [[nodiscard]] std::string ExportText() const;

    void SetShown(bool shown) { _panel.SetActive(shown); }
    void ApplyLayout(const ui::Rect& rect, int fontSize);

private:
    ui::Node& _panel;
    ui::ScrollView& _scroll;
    ui::Text& _text;
};

} // namespace quorvane
