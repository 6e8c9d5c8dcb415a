// An X server of the test's own, whose pixels can be read and whose mouse, keyboard and clipboard can be used.
#pragma once

#include <QImage>
#include <QProcess>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>

struct xcb_connection_t;

namespace quorvane::test {

/// What a wait throws when it has waited minutes in vain.
struct WaitedInVain : std::runtime_error {
    using std::runtime_error::runtime_error;
};

/// Polls until `done`; throws WaitedInVain, naming `what`, when that takes minutes.
void WaitUntil(const std::string& what, const std::function<bool()>& done);

/// So that a test that is killed leaves nothing running. Call it before the child starts.
void EndWithThisProcess(QProcess& child);

/// Needs no QApplication. Every failure throws.
class VirtualDisplay {
public:
    VirtualDisplay();
    ~VirtualDisplay();

    /// The value for DISPLAY.
    [[nodiscard]] const QString& Name() const { return _name; }
    /// A copy of `area` of the screen, or of all of it, as the server holds it between the requests of the programs
    /// that draw: never a picture half drawn, as the server's own memory may be while it is read.
    [[nodiscard]] QImage Screen(const QRect& area = {}) const;
    [[nodiscard]] QRgb Pixel(QPoint at) const { return Screen({at, QSize(1, 1)}).pixel(0, 0); }
    [[nodiscard]] QSize Size() const { return _size; }

    /// Returns what xdotool printed.
    QString Xdotool(const QStringList& arguments) const { return Run("xdotool", arguments); }
    /// Starts xdotool and returns at once, while it has yet to reach the server.
    void XdotoolNoWait(const QStringList& arguments) const;
    /// Empty while nothing is on offer in that format.
    [[nodiscard]] QByteArray Clipboard(const QString& format = "UTF8_STRING") const;

private:
    [[nodiscard]] QByteArray Run(const QString& program, const QStringList& arguments) const;

    QProcess _server;
    QString _name;
    xcb_connection_t* _connection = nullptr;
    std::uint32_t _root = 0;
    QSize _size;
};

} // namespace quorvane::test
