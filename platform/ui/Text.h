// A text in the built-in font, and an icon from the built-in icon font.
#pragma once

#include "platform/ui/Node.h"

class QPainterPath;
class QTextLayout;

namespace quorvane::ui {

/// Copies of the shape behind it, moved by the distance towards all four corners.
struct Outline {
    Color Tint = Clear;
    float Distance = 0;

    friend bool operator==(const Outline&, const Outline&) = default;
};

struct TextStyle {
    /// The font's em, in canvas units.
    int Size = 14;
    bool Bold = false;
    Color Tint = White;
    /// The point of the rectangle that the text is drawn towards.
    Point Align = Centre;
    float LineSpacing = 1;
    /// The text is neither wrapped nor cut. Otherwise it wraps, and lines after the first that do not fit are left out.
    bool Overflows = false;
    /// When above 0, the size shrinks as far as this to make the text fit.
    int BestFitMinSize = 0;
    Outline Edge;

    friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

/// Plain UTF-8 text. It catches the pointer; as a row of a list it is as high as its lines.
class Text : public Node {
public:
    Text(std::string text, const TextStyle& style);
    ~Text() override;

    void SetText(const std::string& text);
    [[nodiscard]] const std::string& GetText() const { return _text; }
    void SetFontSize(int size);
    void SetBestFitMinSize(int size) { Change(_style.BestFitMinSize, size); }
    [[nodiscard]] const TextStyle& Style() const { return _style; }
    /// Whether every line is drawn.
    [[nodiscard]] bool Fits();

protected:
    void Paint(QPainter& painter, Point size) override;
    void SettleLooks() override;
    [[nodiscard]] float ContentWidth() override;
    [[nodiscard]] float ContentHeight(float width) override;

private:
    /// The lines that Paint draws in a node of some size, and how far below its top the first one begins.
    struct Placed {
        const QTextLayout* Lines;
        int Count;
        float Top;
    };

    const QTextLayout& Lines(float width, int fontSize);
    const QTextLayout& LinesIn(Point size);
    Placed LaidOut(Point size);
    /// Where Paint draws, with room for what glyphs and their outline reach beyond their lines.
    QRectF Ink(Point size);
    /// What glyphs and their outline may reach beyond a glyph's box, in canvas units.
    [[nodiscard]] double Reach() const;

    /// What a paint draws of the text: where, and its glyphs when it is a single line.
    struct Drawn;
    [[nodiscard]] Drawn DrawnIn(Point size);
    /// Where two drawings of a single line differ: their glyphs that are not the same, at the same place, in both. None
    /// where every glyph is.
    [[nodiscard]] std::optional<QRectF> Differing(const Drawn& before, const Drawn& after) const;

    std::string _text;
    TextStyle _style;
    std::unique_ptr<QTextLayout> _lines;
    float _linesWidth = 0;
    /// Where the text that is painted next will be drawn is still to be added to the canvas's changed area.
    bool _inkDue = false;
    /// While that is due: what the screen shows of the text.
    std::unique_ptr<Drawn> _shown;
    /// What the last settling found the text drawn as, for the next change of a text told of every frame, which
    /// would otherwise lay the text out once more to find it.
    std::unique_ptr<Drawn> _settled;
};

/// The outline of an icon in a unit square; null stands for a missing icon.
using Sprite = std::shared_ptr<const QPainterPath>;

[[nodiscard]] Sprite LoadSprite(std::string_view name);

/// Draws a sprite as large as fits, keeping its shape.
class Icon : public Node {
public:
    explicit Icon(Sprite sprite) : _sprite(std::move(sprite)) {}

    void SetSprite(const Sprite& sprite) { Change(_sprite, sprite); }
    [[nodiscard]] const Sprite& GetSprite() const { return _sprite; }
    void SetColor(Color color) { Change(_color, color); }
    [[nodiscard]] Color GetColor() const { return _color; }
    void SetOutline(const Outline& outline) { Change(_outline, outline); }

protected:
    void Paint(QPainter& painter, Point size) override;

private:
    Sprite _sprite;
    Color _color = White;
    Outline _outline;
};

} // namespace quorvane::ui
