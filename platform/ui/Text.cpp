#include "platform/ui/Text.h"

#include "platform/ui/QtStyle.h"

#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRawFont>
#include <QTextLayout>

#include <algorithm>
#include <limits>
#include <utility>
#include <vector>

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

/// Whether any of `local`, in the painter's units, lies where the paint under way draws: a paint of a part of the
/// screen, as of a line of progress, is clipped to that part.
bool ReachesPaint(QPainter& painter, const QRectF& local) {
    if (painter.hasClipping() && !painter.clipBoundingRect().intersects(local))
        return false;
    const QRegion onDevice = painter.paintEngine()->systemClip();
    return onDevice.isEmpty() || onDevice.intersects(painter.deviceTransform().mapRect(local).toAlignedRect());
}

/// A glyph as Paint draws it, in the node's coordinates: at `At`, its ink and its advance within `Left` to `Right`.
struct Glyph {
    QRawFont Font;
    quint32 Index = 0;
    QPointF At;
    double Left = 0;
    double Right = 0;

    [[nodiscard]] bool SameAs(const Glyph& other) const {
        return Index == other.Index && At == other.At && Font == other.Font;
    }
};

} // namespace

struct Text::Drawn {
    QRectF Ink;
    std::vector<Glyph> Glyphs;
    bool OneLine = false;
    // What the glyphs were laid out from.
    std::string Text;
    Point Size;
    TextStyle Style;

    [[nodiscard]] bool LaidOutFrom(const std::string& text, Point size, const TextStyle& style) const {
        return Text == text && Size == size && Style == style;
    }
};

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
        _shown.reset();
        return Invalidate();
    }
    // A progress line told of every frame changes a few glyphs of a line across the screen: only where those on
    // screen and those painted next differ is painted again. The text painted next is laid out once, at the paint,
    // however many came between.
    if (!std::exchange(_inkDue, true)) {
        // What the last settling found is what is shown, unless the text has been laid out otherwise since.
        std::unique_ptr<Drawn> settled = std::exchange(_settled, nullptr);
        const Point size = Size();
        _shown = settled && settled->LaidOutFrom(_text, size, _style) ? std::move(settled)
                                                                      : std::make_unique<Drawn>(DrawnIn(size));
        SettleLooksBeforePaint();
    }
    _text = text;
    _lines = nullptr;
}

void Text::SettleLooks() {
    if (!std::exchange(_inkDue, false))
        return;
    const std::unique_ptr<Drawn> before = std::exchange(_shown, nullptr);
    if (!before || !LooksChangeAlone())
        return Invalidate();
    auto after = std::make_unique<Drawn>(DrawnIn(Size()));
    if (before->OneLine && after->OneLine) {
        if (const std::optional<QRectF> differing = Differing(*before, *after))
            InvalidateLooks(*differing);
    } else {
        InvalidateLooks(before->Ink);
        InvalidateLooks(after->Ink);
    }
    _settled = std::move(after);
}

Text::Drawn Text::DrawnIn(Point size) {
    const Placed placed = LaidOut(size);
    Drawn drawn{.Ink = Ink(size),
                .Glyphs = {},
                .OneLine = placed.Count == 1 && placed.Lines->lineCount() == 1,
                .Text = _text,
                .Size = size,
                .Style = _style};
    if (!drawn.OneLine)
        return drawn;
    const QTextLine line = placed.Lines->lineAt(0);
    const QPointF offset((size.X - line.naturalTextWidth()) * _style.Align.X, placed.Top);
    for (const QGlyphRun& run : line.glyphRuns()) {
        const QRawFont font = run.rawFont();
        const QList<quint32> indexes = run.glyphIndexes();
        const QList<QPointF> positions = run.positions();
        const QList<QPointF> advances = font.advancesForGlyphIndexes(indexes);
        for (qsizetype index = 0; index < indexes.size(); ++index) {
            const QPointF at = positions[index] + offset;
            const QRectF box = font.boundingRect(indexes[index]);
            drawn.Glyphs.push_back({font, indexes[index], at, at.x() + std::min(box.left(), 0.0),
                                    at.x() + std::max(box.right(), advances[index].x())});
        }
    }
    return drawn;
}

std::optional<QRectF> Text::Differing(const Drawn& before, const Drawn& after) const {
    const std::vector<Glyph>& was = before.Glyphs;
    const std::vector<Glyph>& is = after.Glyphs;
    const size_t common = std::min(was.size(), is.size());
    size_t first = 0;
    while (first < common && was[first].SameAs(is[first]))
        ++first;
    size_t last = 0;
    while (last < common - first && was[was.size() - 1 - last].SameAs(is[is.size() - 1 - last]))
        ++last;

    double left = std::numeric_limits<double>::infinity();
    double right = -left;
    for (const std::vector<Glyph>* glyphs : {&was, &is}) {
        for (size_t index = first; index < glyphs->size() - last; ++index) {
            left = std::min(left, (*glyphs)[index].Left);
            right = std::max(right, (*glyphs)[index].Right);
        }
    }
    if (left > right)
        return std::nullopt;
    // Across the height of both lines' ink, which holds what the glyphs reach above and below.
    const QRectF lines = before.Ink | after.Ink;
    return QRectF(left - Reach(), lines.top(), right - left + 2 * Reach(), lines.height());
}

QRectF Text::Ink(Point size) {
    const Placed placed = LaidOut(size);
    QRectF ink;
    for (int index = 0; index < placed.Count; ++index) {
        const QTextLine line = placed.Lines->lineAt(index);
        ink |= QRectF((size.X - line.naturalTextWidth()) * _style.Align.X, placed.Top + line.y(),
                      line.naturalTextWidth(), line.height());
    }
    return ink.adjusted(-Reach(), -Reach(), Reach(), Reach());
}

double Text::Reach() const {
    // Glyphs may reach a little past their advance and their line, and the outline and the smoothing of edges
    // further still.
    return _style.Size / 4.0 + _style.Edge.Distance + 1;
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
    // Qt would shape and clip away every glyph of a text that lies outside the paint.
    if (!ReachesPaint(painter, Ink(size)))
        return;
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
