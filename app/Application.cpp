#include "app/Application.h"

#include "app/MenuBar.h"
#include "platform/window/CanvasWidget.h"

#include <QEvent>
#include <QScreen>

namespace quorvane {

using platform::Device;

namespace {

struct WindowShape {
    QSize Size;
    QSize MinimumSize;
    QMarginsF OutsideSafeArea;
};

constexpr WindowShape Desktop{{1280, 800}, {480, 360}, {}};
/// The margins stand for a phone's status bar and its navigation bar.
constexpr WindowShape Phone{{432, 900}, {240, 240}, {0, 24, 0, 16}};

} // namespace

Application::Application(platform::PlatformKind kind) {
    Device& device = Device::Current() = Device::OfThisUser(kind);
    device.Version = QUORVANE_VERSION;
    platform::Log::OpenFile(device.DataDir / "quorvane.log");

    const WindowShape& shape = device.IsMobile() ? Phone : Desktop;
    const QSize room = screen()->availableSize() * 0.95;
    setWindowTitle(QString::fromStdString(device.ProductName));
    setMinimumSize(shape.MinimumSize);
    resize(shape.Size.scaled(shape.Size.boundedTo(room), Qt::KeepAspectRatio));

    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): the window owns its central widget and deletes it
    _screen = new platform::CanvasWidget(shape.OutsideSafeArea);
    setCentralWidget(_screen);
    if (!device.IsMobile())
        _menu = std::make_unique<MenuBar>(*this);
    // Showing lays the window out, so the controller builds its screens for their real size.
    show();
    _screen->UpdateDevice();
    _screen->setFocus();

    _controller = AppController::AutoInit();
    _screen->SetCanvas(&_controller->Canvas());
}

Application::~Application() {
    _screen->SetCanvas(nullptr);
}

void Application::changeEvent(QEvent* event) {
    if (event->type() == QEvent::WindowStateChange && Device::Current().IsMobile())
        _loop.SetPaused(isMinimized());
    QMainWindow::changeEvent(event);
}

} // namespace quorvane
