/*
 * Leaves the editing to a hidden line editor and draws the outcome itself. Keys go to the editor,
 * its text is copied to a label, and painting adds the selection or the caret, placed by measuring
 * the text. The text is reported when editing is switched off.
 */
#include "platform/ui/InputField.h"

#include "platform/ui/QtStyle.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpressionValidator>

namespace quorvane::ui {

namespace {

constexpr Color Selection{0.2f, 0.45f, 0.75f};
constexpr float CaretWidth = 3;

} // namespace

InputField::InputField(Color background, const TextStyle& style, Insets textInsets, int maxLength,
                       std::function<void(const std::string&)> onEndEdit)
    : Image(background), _editor(std::make_unique<QLineEdit>()),
      _label(Add<Text>("Text", Placement::Fill(textInsets), "", style)), _onEndEdit(std::move(onEndEdit)) {
    _editor->setMaxLength(maxLength);
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the editor, its Qt parent, deletes it
    _editor->setValidator(new QRegularExpressionValidator(QRegularExpression("-?[0-9]*[.,]?[0-9]*"), _editor.get()));
}

// Defined here because the header only declares QLineEdit, and the unique_ptr needs the complete
// type to delete it.
InputField::~InputField() = default;

void InputField::SetText(const std::string& text) {
    _editor->setText(QString::fromStdString(text));
    _label.SetText(text);
    Invalidate();
}

void InputField::SetEditing(bool editing) {
    // Ending twice, or ending what never began, reports nothing.
    if (Change(_editing, editing) && !editing)
        _onEndEdit(std::string(GetText()));
}

void InputField::Edit(QKeyEvent& key) {
    // sendEvent returns after the key has been handled, so the text read next already includes it.
    QCoreApplication::sendEvent(_editor.get(), &key);
    _label.SetText(_editor->text().toStdString());
    Invalidate();
}

void InputField::OnPress(Point /*local*/) {
    // With everything selected, the next character typed replaces the old text.
    _editor->selectAll();
    Invalidate();
}

void InputField::Paint(QPainter& painter, Point size) {
    Image::Paint(painter, size);
    if (!_editing)
        return;
    const TextStyle& style = _label.Style();
    const QFontMetricsF metrics(TextFont(style.Size, style.Bold));
    const QString text = _editor->text();
    const Rect& label = ArrangedRect(_label);
    // The alignment shares out the room left over: text 40 wide in a label of 100 starts 30 in at
    // an alignment of 0.5.
    const double left = label.X + (label.Width - metrics.horizontalAdvance(text)) * style.Align.X;
    const double top = size.Y - label.Centre().Y - metrics.height() / 2;
    const auto xAt = [&](int position) { return left + metrics.horizontalAdvance(text.left(position)); };

    // A selection takes the place of the caret. It is painted before the child label, and so lies
    // under the text.
    if (_editor->hasSelectedText()) {
        const double from = xAt(_editor->selectionStart());
        painter.fillRect(QRectF(from, top, xAt(_editor->selectionEnd()) - from, metrics.height()), ToQColor(Selection));
    } else {
        painter.fillRect(QRectF(xAt(_editor->cursorPosition()), top, CaretWidth, metrics.height()),
                         ToQColor(style.Tint));
    }
}

} // namespace quorvane::ui
