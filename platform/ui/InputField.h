// A one-line field for a decimal number.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"

class QKeyEvent;
class QLineEdit;

namespace quorvane::ui {

/// Takes digits, a sign and either decimal separator. A tap selects the whole text; editing ends with Return or a tap
/// elsewhere, and `onEndEdit` then gets the text.
class InputField : public Image {
public:
    InputField(Color background, const TextStyle& style, Insets textInsets, int maxLength,
               std::function<void(const std::string&)> onEndEdit);
    ~InputField() override;

    /// Reports nothing.
    void SetText(const std::string& text);
    [[nodiscard]] const std::string& GetText() const { return _label.GetText(); }

    // For the canvas, which keeps the keyboard's focus.
    void SetEditing(bool editing);
    void Edit(QKeyEvent& key);

protected:
    void Paint(QPainter& painter, Point size) override;
    [[nodiscard]] bool TakesPresses() const override { return true; }
    void OnPress(Point local) override;

private:
    /// Never shown: it keeps the text, the cursor and the selection, and knows what each key does.
    std::unique_ptr<QLineEdit> _editor;
    Text& _label;
    std::function<void(const std::string&)> _onEndEdit;
    bool _editing = false;
};

} // namespace quorvane::ui
