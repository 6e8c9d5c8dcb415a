#include "platform/ui/Shade.h"

#include "platform/system/Device.h"

#include <QPaintEngine>
#include <QPainter>

namespace quorvane::ui {

namespace {

/// Paints in a row that find what lies beneath as it was at the paint before, before a picture of it is made.
constexpr int PaintsBeforePicture = 2;

/// The pixel format of what the painter draws on, so that the picture's pixels are those it would have drawn.
QImage::Format TargetFormat(QPainter& painter) {
    const QPaintDevice* target = painter.paintEngine()->paintDevice();
    return target->devType() == QInternal::Image ? static_cast<const QImage*>(target)->format() : QImage::Format_RGB32;
}

/// Maps the painter's units to the pixels of its device.
QTransform FromDevicePixels(QPainter& painter) {
    const qreal ratio = painter.device()->devicePixelRatio();
    return QTransform::fromScale(1 / ratio, 1 / ratio);
}

} // namespace

Shade::Shade(Color color) : Image(color) {
    SetPicturesBeneath();
}

bool Shade::FillsCanvas() {
    return Parent() && !Parent()->Parent() && CanvasRect() == Parent()->CanvasRect();
}

bool Shade::HidesBeneath(QPainter& painter) {
    _drawsPicture = false;
    const std::uint64_t changes = ChangesOnCanvas();
    _stillPaints = std::exchange(_changesAtLastPaint, changes) == changes ? _stillPaints + 1 : 0;
    if (!FillsCanvas()) {
        _picture = nullptr;
        return false;
    }
    const platform::Device& device = platform::Device::Current();
    const QSize size(device.ScreenWidth, device.ScreenHeight);
    const QImage::Format format = TargetFormat(painter);
    const bool current =
        _picture && _picturedChanges == changes && _picture->size() == size && _picture->format() == format;
    // Making the picture draws all that lies beneath, which a paint of a part of the canvas draws only there: that pays
    // only where paints of a part keep coming while it is still, such as a progress line's, and not for the one or two
    // paints of a short work, nor while what lies beneath changes from paint to paint.
    if (!current && _stillPaints < PaintsBeforePicture)
        return false;
    if (!current) {
        if (!_picture || _picture->size() != size || _picture->format() != format)
            _picture = std::make_shared<QImage>(size, format);
        DrawBeneath(painter, *_picture);
        _picturedChanges = ChangesOnCanvas();
    }
    _drawsPicture = true;
    return true;
}

void Shade::DrawBeneath(QPainter& painter, QImage& picture) {
    // As a screenshot begins, where nothing beneath covers the screen.
    picture.fill(Qt::black);
    QPainter inPicture(&picture);
    inPicture.setRenderHints(painter.renderHints());
    inPicture.setOpacity(painter.opacity());
    inPicture.setTransform(painter.transform() * FromDevicePixels(painter).inverted());
    PaintBeneathAndSelf(inPicture, QRectF(QPointF(), picture.size()));
}

void Shade::Paint(QPainter& painter, Point size) {
    if (!std::exchange(_drawsPicture, false))
        return Image::Paint(painter, size);
    painter.save();
    painter.setTransform(FromDevicePixels(painter));
    painter.drawImage(QPointF(), *_picture);
    painter.restore();
}

} // namespace quorvane::ui
