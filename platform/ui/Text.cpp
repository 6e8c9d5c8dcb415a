#include "platform/ui/Text.h"

#include "platform/ui/QtStyle.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <utility>

namespace quorvane::ui {

namespace {

constexpr float Unlimited = 1e6f;

/// Calls `draw(offset, color)` for the outline's four copies, then for the shape itself.
template <class Draw>
void DrawOutlined(const Outline& outline, Color color, Draw draw) {
    if (outline.Tint.A > 0) {
        for (const QPointF corner : {QPointF(-1, -1), QPointF(-1, 1), QPointF(1, -1), QPointF(1, 1)})
            draw(corner * outline.Distance, ToQColor(outline.Tint));
    }
    draw(QPointF(), ToQColor(color));
}

float BottomOfLine(const QTextLayout& lines, int index) {
    return static_cast<float>(lines.lineAt(index).rect().bottom());
}

/// How many lines end within `height`, which they may miss by the rounding of the font's metrics.
int LinesWithin(const QTextLayout& lines, float height) {
    int count = 0;
    while (count < lines.lineCount() && BottomOfLine(lines, count) <= height + 1)
        ++count;
    return count;
}

} // namespace

Text::Text(std::string text, const TextStyle& style) : _text(std::move(text)), _style(style) {
    SetCatchesPointer(true);
}

Text::~Text() = default;

void Text::SetText(const std::string& text) {
    if (_text == text)
        return;
    // Where a layout is due anyway, finding where the words are drawn would arrange the whole screen first.
    if (_style.Overflows || !LooksChangeAlone()) {
        _text = text;
        _lines = nullptr;
        _inkDue = false;
        return Invalidate();
    }
    // A progress line told of every frame changes a few glyphs of a line across the screen: only where the text on
    // screen and the one painted next are drawn is painted again. The one painted next is laid out once, at the
    // paint, however many came between.
    if (!std::exchange(_inkDue, true)) {
        InvalidateLooks(Ink(Size()));
        SettleLooksBeforePaint();
    }
    _text = text;
    _lines = nullptr;
}

void Text::SettleLooks() {
    if (!std::exchange(_inkDue, false))
        return;
    if (LooksChangeAlone())
        InvalidateLooks(Ink(Size()));
    else
        Invalidate();
}

QRectF Text::Ink(Point size) {
    const Placed placed = LaidOut(size);
    QRectF ink;
    for (int index = 0; index < placed.Count; ++index) {
        const QTextLine line = placed.Lines->lineAt(index);
        ink |= QRectF((size.X - line.naturalTextWidth()) * _style.Align.X, placed.Top + line.y(),
                      line.naturalTextWidth(), line.height());
    }
    // Glyphs may reach a little past their advance and their line, and the outline and the smoothing of edges
    // further still.
    const double reach = _style.Size / 4.0 + _style.Edge.Distance + 1;
    return ink.adjusted(-reach, -reach, reach, reach);
}

Text::Placed Text::LaidOut(Point size) {
    const QTextLayout& lines = LinesIn(size);
    const int count = _style.Overflows ? lines.lineCount() : std::max(LinesWithin(lines, size.Y), 1);
    return {&lines, count, (size.Y - BottomOfLine(lines, count - 1)) * (1 - _style.Align.Y)};
}

void Text::SetFontSize(int size) {
    Change(_style.Size, size);
}

const QTextLayout& Text::Lines(float width, int fontSize) {
    width = _style.Overflows ? Unlimited : width;
    if (_lines && _linesWidth == width && _lines->font().pixelSize() == fontSize)
        return *_lines;

    const QFont font = TextFont(fontSize, _style.Bold);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setUseDesignMetrics(true);
    _lines = std::make_unique<QTextLayout>(QString::fromStdString(_text).replace('\n', QChar::LineSeparator), font);
    _lines->setTextOption(option);
    _lines->setCacheEnabled(true);
    _linesWidth = width;

    const double pitch = QFontMetricsF(font).lineSpacing() * _style.LineSpacing;
    _lines->beginLayout();
    for (QTextLine line = _lines->createLine(); line.isValid(); line = _lines->createLine()) {
        line.setLineWidth(width);
        line.setPosition({0, line.lineNumber() * pitch});
    }
    _lines->endLayout();
    return *_lines;
}

const QTextLayout& Text::LinesIn(Point size) {
    for (int fontSize = _style.Size;; --fontSize) {
        const QTextLayout& lines = Lines(size.X, fontSize);
        const bool mayShrink = _style.BestFitMinSize > 0 && fontSize > _style.BestFitMinSize;
        if (!mayShrink || LinesWithin(lines, size.Y) == lines.lineCount())
            return lines;
    }
}

bool Text::Fits() {
    const QTextLayout& lines = LinesIn(Size());
    return _style.Overflows || std::max(LinesWithin(lines, Size().Y), 1) == lines.lineCount();
}

float Text::ContentWidth() {
    return std::ceil(static_cast<float>(Lines(Unlimited, _style.Size).maximumWidth()));
}

float Text::ContentHeight(float width) {
    const QTextLayout& lines = Lines(width, _style.Size);
    return BottomOfLine(lines, lines.lineCount() - 1);
}

void Text::Paint(QPainter& painter, Point size) {
    const Placed placed = LaidOut(size);
    DrawOutlined(_style.Edge, _style.Tint, [&](QPointF offset, const QColor& color) {
        painter.setPen(color);
        for (int index = 0; index < placed.Count; ++index) {
            const QTextLine line = placed.Lines->lineAt(index);
            line.draw(&painter, offset + QPointF((size.X - line.naturalTextWidth()) * _style.Align.X, placed.Top));
        }
    });
}

Sprite LoadSprite(std::string_view name) {
    // The font joins an icon's name into one square glyph; a name it does not know stays a row of letters.
    constexpr int Em = 512;
    const QFont font = IconFont(Em);
    const QString ligature = name == "flip_camera" ? "flip_camera_android" : QString::fromUtf8(name);
    if (qRound(QFontMetricsF(font).horizontalAdvance(ligature)) != Em)
        return nullptr;
    QPainterPath path;
    path.addText(0, Em, font, ligature);
    return std::make_shared<QPainterPath>(QTransform::fromScale(1.0 / Em, 1.0 / Em).map(path));
}

void Icon::Paint(QPainter& painter, Point size) {
    if (!_sprite)
        return;
    const float side = std::min(size.X, size.Y);
    const QPainterPath path =
        QTransform::fromTranslate((size.X - side) / 2, (size.Y - side) / 2).scale(side, side).map(*_sprite);
    painter.setRenderHint(QPainter::Antialiasing);
    DrawOutlined(_outline, _color,
                 [&](QPointF offset, const QColor& color) { painter.fillPath(path.translated(offset), color); });
}

} // namespace quorvane::ui
