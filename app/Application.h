// The running app: the platform, its window and the controller, started and stopped in the right order.
#pragma once

#include "platform/system/Device.h"
#include "platform/window/FrameTimer.h"
#include "platform/window/QtSystemServices.h"
#include "screens/shell/AppController.h"

#include <QMainWindow>

namespace quorvane {

namespace platform {
class CanvasWidget;
}
class MenuBar;

/// Needs a QApplication, whose event loop runs it. It ends with the window shown and the networks loaded.
class Application : public QMainWindow {
public:
    /// Android is phone mode.
    explicit Application(platform::PlatformKind kind);
    ~Application() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    platform::FrameLoop _loop;
    platform::QtSystemServices _services{*this};
    /// Owned by the window.
    platform::CanvasWidget* _screen;
    std::unique_ptr<AppController> _controller;
    std::unique_ptr<MenuBar> _menu;
    platform::FrameTimer _frames{_loop};
};

} // namespace quorvane
