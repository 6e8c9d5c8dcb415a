// An X server of the test's own, whose pixels can be read and whose mouse, keyboard and clipboard can be used.
#pragma once

#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>
#include <string>

namespace quorvane::test {

/// Polls until `done`; throws, naming `what`, when that takes minutes.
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
    /// The screen itself, not a copy: it changes as programs draw.
    [[nodiscard]] const QImage& Screen() const { return _screen; }

    /// Returns what xdotool printed.
    QString Xdotool(const QStringList& arguments) const { return Run("xdotool", arguments); }
    /// Starts xdotool and returns at once, while it has yet to reach the server.
    void XdotoolNoWait(const QStringList& arguments) const;
    /// Empty while nothing is on offer in that format.
    [[nodiscard]] QByteArray Clipboard(const QString& format = "UTF8_STRING") const;

private:
    [[nodiscard]] QByteArray Run(const QString& program, const QStringList& arguments) const;

    QTemporaryDir _dir;
    QProcess _server;
    QString _name;
    QFile _frameBuffer;
    QImage _screen;
};

} // namespace quorvane::test
