/*
 * Joins a canvas to Qt's events and painting. Input goes from event through HandleInput to the
 * canvas, and changes come back when the loop presents a frame: Present repaints the changed
 * rectangle, and paintEvent lets the canvas draw. Two coordinate systems meet here: Qt's units
 * with y down from the top, and device pixels with y up from the bottom. ToScreen leads from the
 * first to the second.
 */
#include "platform/window/CanvasWidget.h"

#include "platform/loop/FrameLoop.h"
#include "platform/system/Device.h"

#include <QApplication>
#include <QPainter>
#include <QScreen>
#include <QTouchEvent>

namespace quorvane::platform {

namespace {

/// Projectors and virtual displays report sizes that are nonsense; the desktop's own setting serves for those.
double PlausibleDpi(const QScreen& screen) {
    // A reading outside 60 to 400, zero and NaN included, falls back to the logical dpi.
    const double physical = screen.physicalDotsPerInch();
    return physical >= 60 && physical <= 400 ? physical : screen.logicalDotsPerInch();
}

} // namespace

CanvasWidget::CanvasWidget(QMarginsF unsafe) : _unsafe(unsafe) {
    setAttribute(Qt::WA_AcceptTouchEvents);
    // Qt then leaves the background uncleared, so what is painted has to cover the region by
    // itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // Without this, Qt sends moves only while a button is held, and the canvas would miss
    // hovering.
    setMouseTracking(true);
}

void CanvasWidget::SetCanvas(ui::Canvas* canvas) {
    _canvas = canvas;
    // Present and ChangedRect use _canvas unchecked, so the handler is added only for a canvas
    // that is not null.
    _onPresent = canvas ? FrameLoop::Current().Present.Add([this] { Present(); }) : nullptr;
}

void CanvasWidget::UpdateDevice() {
    const double ratio = devicePixelRatioF();
    Device& device = Device::Current();
    // In device pixels: 800 units at a ratio of 1.5 are 1200. The lower bound of 1 keeps a
    // collapsed widget from giving a size of zero.
    device.ScreenWidth = std::max(qRound(width() * ratio), 1);
    device.ScreenHeight = std::max(qRound(height() * ratio), 1);
    device.Dpi = static_cast<float>(PlausibleDpi(*screen()) * ratio);
    const QRectF safe = QRectF(rect()) - _unsafe;
    const Point corner = ToScreen(safe.bottomLeft());
    device.SafeArea = {corner.X, corner.Y, static_cast<float>(safe.width() * ratio),
                       static_cast<float>(safe.height() * ratio)};
}

void CanvasWidget::Present() {
    if (!FrameLoop::Current().PaintsThisFrame())
        return;
    const QRect changed = ChangedRect();
    if (changed.isEmpty())
        return;
    // At once, not when Qt gets round to it: the routines that wait for this frame go on in the next.
    repaint(changed);
}

QRect CanvasWidget::ChangedRect() const {
    const Rect area = _canvas->ChangedArea().value_or(Rect{});
    // From canvas units to widget units: 3 pixels per unit at a ratio of 1.5 gives 2. The
    // rectangle's top edge is then measured down from the widget's top.
    const double scale = _canvas->PixelsPerUnit() / devicePixelRatioF();
    const QRectF changed(area.X * scale, height() - area.Top() * scale, area.Width * scale, area.Height * scale);
    // Rounds outwards, so that pixels the change covers in part are painted too, and clips to the
    // widget.
    return changed.toAlignedRect() & rect();
}

void CanvasWidget::paintEvent(QPaintEvent* event) {
    // Moving to a screen of another pixel density repaints the widget without resizing it.
    UpdateDevice();
    if (!_canvas)
        return;
    // The canvas takes any paint to cover all of its changes.
    if (const QRegion left = QRegion(ChangedRect()) - event->region(); !left.isEmpty())
        update(left);
    QPainter painter(this);
    // Undoes Qt's own scaling, so that one unit of the painter is one device pixel.
    painter.scale(1 / devicePixelRatioF(), 1 / devicePixelRatioF());
    _canvas->Draw(painter);
}

Point CanvasWidget::ToScreen(QPointF inWidget) const {
    // In a widget 600 high at a ratio of 2, (10, 580) becomes (20, 40): 20 units above the bottom
    // edge.
    const double ratio = devicePixelRatioF();
    return {static_cast<float>(inWidget.x() * ratio), static_cast<float>((height() - inWidget.y()) * ratio)};
}

bool CanvasWidget::event(QEvent* event) {
    if (event->type() == QEvent::Resize)
        UpdateDevice();
    if (!_canvas || !HandleInput(*event))
        return QWidget::event(event);
    // For a touch's begin, accepting is also what makes Qt send the updates and the end that
    // follow.
    event->accept();
    return true;
}

bool CanvasWidget::HandleInput(QEvent& event) {
    // Mouse and wheel events have this base. For the others `at` stays zero, and their cases do
    // not use it.
    const auto* pointer = dynamic_cast<const QSinglePointEvent*>(&event);
    const Point at = pointer ? ToScreen(pointer->position()) : Point{};
    const bool leftButton = pointer && pointer->button() == Qt::LeftButton;

    switch (event.type()) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a double click as this event, so it must count as a press or
    // fast clicking would lose presses.
    case QEvent::MouseButtonDblClick:
        if (leftButton)
            _canvas->MouseDown(at);
        return true;
    case QEvent::MouseMove:
        _canvas->MouseMove(at);
        return true;
    case QEvent::MouseButtonRelease:
        if (leftButton)
            _canvas->MouseUp(at);
        return true;
    case QEvent::Wheel: {
        // An angle delta of 240 is 2 notches, which at 3 lines per notch scrolls by 6. Fine wheels
        // give fractions of a notch.
        const float notches = static_cast<float>(static_cast<QWheelEvent&>(event).angleDelta().y()) /
                              float{QWheelEvent::DefaultDeltasPerStep};
        _canvas->Wheel(at, notches * static_cast<float>(QApplication::wheelScrollLines()));
        return true;
    }
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        // A touchpad's fingers are not on the picture; it also sends mouse and wheel events.
        if (static_cast<QTouchEvent&>(event).deviceType() != QInputDevice::DeviceType::TouchScreen)
            return false;
        HandleTouch(static_cast<QTouchEvent&>(event));
        return true;
    case QEvent::TouchCancel:
    case QEvent::WindowDeactivate:
        // The releases of pointers now down may not arrive here any more. False lets Qt handle the
        // event as well.
        _canvas->CancelPointers();
        return false;
    case QEvent::KeyPress:
        _canvas->KeyDown(static_cast<QKeyEvent&>(event));
        return true;
    default:
        return false;
    }
}

// One event carries several fingers, each with its own state; one that has not moved is passed on
// as a move to where it is.
void CanvasWidget::HandleTouch(const QTouchEvent& touch) {
    for (const QEventPoint& finger : touch.points()) {
        const Point at = ToScreen(finger.position());
        if (finger.state() == QEventPoint::Pressed)
            _canvas->TouchDown(finger.id(), at);
        else if (finger.state() == QEventPoint::Released)
            _canvas->TouchUp(finger.id(), at);
        else
            _canvas->TouchMove(finger.id(), at);
    }
}

} // namespace quorvane::platform
