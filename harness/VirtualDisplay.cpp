/*
 * Runs an Xvfb server as a child process and reaches it in two ways. Pixels come over one xcb
 * connection that lasts as long as the object; input and the clipboard go through xdotool and
 * xclip, started anew for each call. The constructor must learn the display's name from the server
 * before anything can connect.
 */
#include "harness/VirtualDisplay.h"

#include <sys/prctl.h>
#include <xcb/xcb.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

namespace quorvane::test {

using namespace std::chrono_literals;

void WaitUntil(const std::string& what, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 4min;
    // The condition is asked at least once, and the deadline only between two calls: a call that
    // hangs is not cut short.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw WaitedInVain("Waited in vain for " + what);
        std::this_thread::sleep_for(1ms);
    }
}

void EndWithThisProcess(QProcess& child) {
    // Runs in the child before it becomes the new program, which keeps the setting. Linux sends
    // the signal when the thread that started the child ends, so that thread must outlive its use.
    child.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

VirtualDisplay::VirtualDisplay() {
    EndWithThisProcess(_server);
    // The server picks a free display number itself and prints it, so tests can run side by side.
    // Screen relies on the depth of 24, stored in four bytes a pixel.
    _server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1440x960x24", "-dpi", "96", "-nolisten", "tcp",
                           "-nocursor", "-noreset"});
    // Waits for a whole line, as the number could arrive before its line break.
    while (!_server.canReadLine()) {
        if (!_server.waitForReadyRead())
            throw std::runtime_error("Xvfb did not start: " + _server.readAllStandardError().toStdString());
    }
    _name = ":" + _server.readLine().trimmed();

    _connection = xcb_connect(_name.toLocal8Bit().constData(), nullptr);
    // Even a failed connection has to be released, and the destructor does not run when the
    // constructor throws.
    if (xcb_connection_has_error(_connection) != 0) {
        xcb_disconnect(_connection);
        throw std::runtime_error("The virtual screen cannot be read.");
    }
    const xcb_screen_t& screen = *xcb_setup_roots_iterator(xcb_get_setup(_connection)).data;
    _root = screen.root;
    _size = {screen.width_in_pixels, screen.height_in_pixels};
}

VirtualDisplay::~VirtualDisplay() {
    xcb_disconnect(_connection);
    _server.terminate();
    _server.waitForFinished();
}

QImage VirtualDisplay::Screen(const QRect& area) const {
    const QRect wanted = area.isNull() ? QRect({}, _size) : area;
    if (!QRect({}, _size).contains(wanted))
        throw std::out_of_range("The screen has no pixels there.");
    // The server answers between two requests of other programs, each of which it carries out whole.
    const auto asked =
        xcb_get_image(_connection, XCB_IMAGE_FORMAT_Z_PIXMAP, _root, static_cast<std::int16_t>(wanted.x()),
                      static_cast<std::int16_t>(wanted.y()), static_cast<std::uint16_t>(wanted.width()),
                      static_cast<std::uint16_t>(wanted.height()), ~0U);
    const std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
        xcb_get_image_reply(_connection, asked, nullptr), &std::free);
    constexpr int BytesPerPixel = 4;
    const int bytesPerLine = wanted.width() * BytesPerPixel;
    if (!reply || xcb_get_image_data_length(reply.get()) != bytesPerLine * wanted.height())
        throw std::runtime_error("The virtual screen cannot be read.");
    // The image only borrows the reply's memory, which is freed on return, hence the copy.
    return QImage(xcb_get_image_data(reply.get()), wanted.width(), wanted.height(), bytesPerLine, QImage::Format_RGB32)
        .copy();
}

QByteArray VirtualDisplay::Clipboard(const QString& format) const {
    return Run("xclip", {"-out", "-selection", "clipboard", "-target", format});
}

void VirtualDisplay::XdotoolNoWait(const QStringList& arguments) const {
    if (!QProcess::startDetached("env", QStringList{"DISPLAY=" + _name, "LC_ALL=C.UTF-8", "xdotool"} + arguments))
        throw std::runtime_error("Failed: xdotool " + arguments.join(' ').toStdString());
}

QByteArray VirtualDisplay::Run(const QString& program, const QStringList& arguments) const {
    QProcess process;
    process.start("env", QStringList{"DISPLAY=" + _name, "LC_ALL=C.UTF-8", program} + arguments);
    constexpr int CommandNotFound = 127;
    // The command env starts even when the program is missing, and then exits with 127. Other exit
    // codes pass, which lets Clipboard return nothing when xclip finds nothing.
    if (!process.waitForFinished() || process.exitCode() == CommandNotFound)
        throw std::runtime_error("Failed: " + (QStringList{program} + arguments).join(' ').toStdString());
    return process.readAllStandardOutput();
}

} // namespace quorvane::test
