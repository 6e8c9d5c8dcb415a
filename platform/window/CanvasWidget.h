// The widget that is the app's screen.
#pragma once

#include "platform/ui/Canvas.h"

#include <QMarginsF>
#include <QWidget>

class QTouchEvent;

namespace quorvane::platform {

/// Shows a canvas, hands it the user's input, and keeps the device's screen size, dpi and safe area current.
class CanvasWidget : public QWidget {
public:
    /// `unsafe` is the border, in the widget's own units, that lies outside the safe area.
    explicit CanvasWidget(QMarginsF unsafe);

    /// The canvas is borrowed; null shows nothing.
    void SetCanvas(ui::Canvas* canvas);
    void UpdateDevice();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void Present();
    /// Empty when nothing has changed.
    [[nodiscard]] QRect ChangedRect() const;
    bool HandleInput(QEvent& event);
    void HandleTouch(const QTouchEvent& touch);
    [[nodiscard]] Point ToScreen(QPointF inWidget) const;

    QMarginsF _unsafe;
    ui::Canvas* _canvas = nullptr;
    Subscription _onPresent;
};

} // namespace quorvane::platform
