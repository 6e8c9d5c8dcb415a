/*
 * Paints a rectangle as plain colour or as a stretched part of a texture, with press feedback and
 * taps built on top. A strongly shrunk texture is drawn from a reduced copy that is kept between
 * paints. A button goes dark on release before its handler runs, and the Cancel key can reach that
 * same handler through a backdrop.
 */
#include "platform/ui/Image.h"

#include "platform/image/QtImage.h"
#include "platform/ui/QtStyle.h"

#include <QPainter>

namespace quorvane::ui {

namespace {

/// Below this many screen pixels a texture pixel, bilinear filtering starts to drop thin lines.
constexpr double ReduceBelow = 0.6;
constexpr float DisabledOpacity = 0.6f;
constexpr Color PressHighlight = White.WithAlpha(0.18f);

} // namespace

Image::Image(Color color) : _color(color) {
    SetCatchesPointer(true);
}

void Image::SetTexture(const platform::Texture& texture) {
    // The size check in PaintTexture cannot tell one texture from another, so the old copy has to
    // go here.
    if (Change(_texture, texture))
        _reduced = nullptr;
}

void Image::Paint(QPainter& painter, Point size) {
    if (_texture)
        PaintTexture(painter, size);
    else if (_color.A > 0)
        painter.fillRect(QRectF(0, 0, size.X, size.Y), ToQColor(_color));
}

void Image::PaintTexture(QPainter& painter, Point size) {
    // A negative extent becomes the same area with a positive one; the scale further down brings
    // back the reversal.
    const QRectF shown = QRectF(_textureRect.X, _textureRect.Y, _textureRect.Width, _textureRect.Height).normalized();
    const QTransform toDevice = painter.deviceTransform();
    const double pixelsPerUnit = std::hypot(toDevice.m11(), toDevice.m12());
    // The size the whole texture would have: a quarter of its width shown over 100 units at 2
    // pixels a unit makes it 800 pixels wide.
    const QSize wholeOnScreen = (QSizeF(size.X / shown.width(), size.Y / shown.height()) * pixelsPerUnit).toSize();
    if (wholeOnScreen.isEmpty())
        return;

    QImage image = platform::UpsideDownView(_texture);
    if (wholeOnScreen.width() < image.width() * ReduceBelow) {
        if (!_reduced || _reduced->size() != wholeOnScreen)
            _reduced =
                std::make_shared<QImage>(image.scaled(wholeOnScreen, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        image = *_reduced;
    }

    painter.save();
    painter.translate(size.X / 2, size.Y / 2);
    // The view is upside down, so a positive height is the one that needs the vertical flip.
    // Mirroring about the middle keeps the rectangle in place.
    painter.scale(_textureRect.Width < 0 ? -1 : 1, _textureRect.Height < 0 ? 1 : -1);
    painter.drawImage(QRectF(-size.X / 2, -size.Y / 2, size.X, size.Y), image,
                      QTransform::fromScale(image.width(), image.height()).mapRect(shown));
    painter.restore();
}

void Button::Paint(QPainter& painter, Point size) {
    Image::Paint(painter, size);
    if (_lit)
        painter.fillRect(QRectF(0, 0, size.X, size.Y), ToQColor(PressHighlight));
}

float Button::Opacity() const {
    return _interactable ? 1 : DisabledOpacity;
}

void Button::OnPress(Point /*local*/) {
    Change(_lit, _interactable && _showsPress);
}

void Button::OnRelease(bool tapped) {
    Change(_lit, false);
    if (tapped)
        Tap();
}

void Button::Tap() {
    if (_interactable)
        _onTap();
}

Backdrop::Backdrop(Color color, std::function<void()> onTap) : Button(color, std::move(onTap)) {
    SetShowsPress(false);
}

void Backdrop::SetKeyChoices(std::function<void()> choose, std::function<void()> cancel) {
    _choose = std::move(choose);
    _cancel = std::move(cancel);
}

void Backdrop::OnDialogKey(DialogKey key) {
    // Without a choice of its own, Cancel falls back to the tap, while Choose does nothing.
    const std::function<void()>& choice = key == DialogKey::Choose ? _choose : _cancel;
    if (choice)
        choice();
    else if (key == DialogKey::Cancel)
        Tap();
}

} // namespace quorvane::ui
