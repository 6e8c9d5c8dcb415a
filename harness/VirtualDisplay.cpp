#include "harness/VirtualDisplay.h"

#include <QtEndian>
#include <sys/prctl.h>

#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace quorvane::test {

using namespace std::chrono_literals;

namespace {

/// Xvfb keeps its screen in a file of the XWD format: a header of big-endian words, a colour table, the pixels.
QImage ViewOfXwd(const uchar* file) {
    enum Word { HeaderSize = 0, Width = 4, Height = 5, BytesPerLine = 12, ColorCount = 19 };
    constexpr int BytesPerColor = 12;
    const auto word = [file](Word index) { return qFromBigEndian<qint32>(file + 4 * index); };
    return {file + word(HeaderSize) + word(ColorCount) * BytesPerColor, word(Width), word(Height), word(BytesPerLine),
            QImage::Format_RGB32};
}

} // namespace

void WaitUntil(const std::string& what, const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 4min;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("Waited in vain for " + what);
        std::this_thread::sleep_for(1ms);
    }
}

void EndWithThisProcess(QProcess& child) {
    child.setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
}

VirtualDisplay::VirtualDisplay() : _frameBuffer(_dir.filePath("Xvfb_screen0")) {
    EndWithThisProcess(_server);
    _server.start("Xvfb", {"-displayfd", "1", "-screen", "0", "1440x960x24", "-dpi", "96", "-fbdir", _dir.path(),
                           "-nolisten", "tcp", "-nocursor", "-noreset"});
    while (!_server.canReadLine()) {
        if (!_server.waitForReadyRead())
            throw std::runtime_error("Xvfb did not start: " + _server.readAllStandardError().toStdString());
    }
    _name = ":" + _server.readLine().trimmed();

    const uchar* file = _frameBuffer.open(QIODevice::ReadOnly) ? _frameBuffer.map(0, _frameBuffer.size()) : nullptr;
    if (!file)
        throw std::runtime_error("The virtual screen cannot be read.");
    _screen = ViewOfXwd(file);
}

VirtualDisplay::~VirtualDisplay() {
    _server.terminate();
    _server.waitForFinished();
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
    if (!process.waitForFinished() || process.exitCode() == CommandNotFound)
        throw std::runtime_error("Failed: " + (QStringList{program} + arguments).join(' ').toStdString());
    return process.readAllStandardOutput();
}

} // namespace quorvane::test
