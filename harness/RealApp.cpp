#include "harness/RealApp.h"

#include "platform/files/Files.h"
#include "screens/shell/Theme.h"

#include <QRegularExpression>

#include <stdexcept>

namespace quorvane::test {

namespace fs = std::filesystem;
namespace Files = platform::Files;
using ui::Point;

namespace {

constexpr float CanvasWidth = 1080;
constexpr float PixelsPerMm = 96 / 25.4f;

bool Near(const QColor& shown, ui::Color color) {
    const auto near = [](float a, float b) { return std::abs(a - b) < 0.015f; };
    return near(shown.redF(), color.R) && near(shown.greenF(), color.G) && near(shown.blueF(), color.B);
}

} // namespace

Home::Home() {
    Files::WriteText(Dir() / "xdg-open", "#!/bin/sh\necho \"$1\" >>\"$HOME/opened\"\n");
    fs::permissions(Dir() / "xdg-open", fs::perms::owner_all);
    Files::WriteText(Dir() / "opened", "");
    // Qt's search for a desktop bus leaks inside that library.
    Files::WriteText(Dir() / "known-leaks", "leak:libdbus-1\n");
    Files::CreateFolder(DataDir() / "catalog");
}

QProcessEnvironment Home::Environment() const {
    QProcessEnvironment environment;
    environment.insert("HOME", _dir.path());
    environment.insert("XDG_RUNTIME_DIR", _dir.path());
    environment.insert("PATH", _dir.path() + ":/usr/bin:/bin");
    environment.insert("LC_ALL", "C.UTF-8");
    // Without the summary of the suppressions used, which a build with AddressSanitizer prints at the exit.
    environment.insert("LSAN_OPTIONS", "print_suppressions=0:suppressions=" + _dir.filePath("known-leaks"));
    // A build with ThreadSanitizer checks the program with the tests' own options.
    if (const QString threadChecks = qEnvironmentVariable("TSAN_OPTIONS"); !threadChecks.isEmpty())
        environment.insert("TSAN_OPTIONS", threadChecks);
    return environment;
}

std::vector<fs::path> Home::ShownEntries() const {
    std::vector<fs::path> entries;
    for (const auto& item : fs::directory_iterator(DataDir() / "catalog")) {
        if (std::error_code notAFolder; fs::exists(item.path() / "measures.json", notAFolder))
            entries.push_back(item.path());
    }
    return entries;
}

std::string Home::OpenedUrls() const {
    return Files::ReadText(Dir() / "opened");
}

const char* RealApp::Program() {
    return QUORVANE_PROGRAM;
}

RealApp::RealApp(const VirtualDisplay& display, const Home& home, const QStringList& arguments, const QString& program)
    : _display(display), _phone(arguments.contains("--phone")), _log(home.DataDir() / "quorvane.log") {
    QProcessEnvironment environment = home.Environment();
    environment.insert("DISPLAY", display.Name());
    _process.setProcessEnvironment(environment);
    _process.setProcessChannelMode(QProcess::MergedChannels);
    EndWithThisProcess(_process);
    _process.start(program, arguments);
    if (!_process.waitForStarted())
        throw std::runtime_error("The program did not start.");
}

RealApp::~RealApp() {
    Kill();
}

void RealApp::WaitUntil(const std::string& what, const std::function<bool()>& done) {
    try {
        test::WaitUntil(what, [&] {
            if (_process.waitForFinished(0))
                throw std::runtime_error("The program ended before " + what + ":\n" + _process.readAll().toStdString());
            return done();
        });
    } catch (const WaitedInVain& inVain) {
        // Not one to be caught again by a wait that this one is part of.
        throw std::runtime_error(inVain.what() + KeepWhatIsShown());
    }
}

std::string RealApp::KeepWhatIsShown() const {
    static int kept = 0;
    const fs::path stem = fs::temp_directory_path() /
                          ("quorvane-waited-" + std::to_string(_process.processId()) + "-" + std::to_string(++kept));
    fs::path screen = stem;
    screen += ".png";
    fs::path log = stem;
    log += ".log";
    std::string told;
    if (_display.Screen().save(QString::fromStdString(screen.string())))
        told += "\nThe screen: " + screen.string();
    if (std::error_code notCopied; fs::copy_file(_log, log, fs::copy_options::overwrite_existing, notCopied))
        told += "\nThe program's log: " + log.string();
    return told;
}

QString RealApp::FocusWindow(const QString& title) {
    QString window;
    WaitUntil("the window " + title.toStdString(), [&] {
        window = _display.Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).trimmed();
        return !window.isEmpty();
    });
    _display.Xdotool({"windowfocus", "--sync", window});
    return window;
}

void RealApp::WaitForWindow() {
    const QString geometry = _display.Xdotool({"getwindowgeometry", FocusWindow("Quorvane")});
    const auto numbers = QRegularExpression(R"((\d+),(\d+).*\n.*: (\d+)x(\d+))").match(geometry);
    const auto number = [&](int index) { return numbers.captured(index).toInt(); };
    _canvasOnScreen = {number(1), number(2), number(3), number(4)};

    if (!_phone) {
        // The canvas begins where the light menu bar ends.
        const auto isLight = [&] { return qGray(_display.Pixel(_canvasOnScreen.topRight())) > 200; };
        WaitUntil("the menu bar", isLight);
        constexpr int MaxMenuBarHeight = 30;
        for (int row = 0; row < MaxMenuBarHeight && isLight(); ++row)
            _canvasOnScreen.adjust(0, 1, 0, 0);
    }
    const float unitsPerPixel = CanvasWidth / static_cast<float>(_canvasOnScreen.width());
    _metrics = {CanvasWidth, static_cast<float>(_canvasOnScreen.height()) * unitsPerPixel, !_phone,
                PixelsPerMm * unitsPerPixel};
}

QPoint RealApp::OnScreen(Point point) const {
    return _canvasOnScreen.bottomLeft() +
           (QPointF(point.X, -point.Y) * _canvasOnScreen.width() / CanvasWidth).toPoint();
}

bool RealApp::Shows(Point point, ui::Color color) const {
    return Near(_display.Pixel(OnScreen(point)), color);
}

bool RealApp::ShowsCatalog() const {
    return Shows({3, _phone ? 100.0f : 10.0f}, Theme::Bar);
}

void RealApp::WaitForCatalog() {
    WaitUntil("the catalog", [this] { return ShowsCatalog(); });
}

void RealApp::WaitForDetail(bool video) {
    // The delete button is translucent, over black; a phone's lies above its navigation bar.
    const Point onDelete = ActionButton(video ? 3 : 4, video).At({0.1f, 0.7f});
    const ui::Color overBlack{Theme::Danger.R * 0.85f, Theme::Danger.G * 0.85f, Theme::Danger.B * 0.85f};
    WaitUntil("the detail screen", [&] { return Shows(onDelete, overBlack); });
}

namespace {

constexpr float AlertHeight = 640;

/// The middle of OK, which takes the place of the missing Cancel at the bottom of the card.
Point AlertOk(const DetailLayout::Metrics& metrics) {
    constexpr float OkAboveMiddle = -248;
    const float scale = std::min(1.0f, metrics.Height / (AlertHeight + 60));
    return {metrics.Width / 2, metrics.Height / 2 + OkAboveMiddle * scale};
}

} // namespace

bool RealApp::AnswerAlertIfShown() {
    constexpr float CardHeight = AlertHeight;
    const float scale = std::min(1.0f, _metrics.Height / (CardHeight + 60));
    const Point ok = AlertOk(_metrics);
    const QRect card = QRect(OnScreen({_metrics.Width / 2 - 350 * scale, _metrics.Height / 2 + CardHeight / 2 * scale}),
                             OnScreen({_metrics.Width / 2 + 350 * scale, _metrics.Height / 2 - CardHeight / 2 * scale}))
                           .normalized();
    // Judged from one picture, which is then compared with what follows: the program repaints a change in several
    // pieces, so a dialog that has just gone can still show in one of them a moment longer.
    const QImage asked = _display.Screen(card);
    const QColor shown = asked.pixel(OnScreen(ok) - card.topLeft());
    if (!Near(shown, Theme::Primary))
        return false;
    Click(ok);
    // A dialog that follows at once says something else.
    WaitUntil("the dialog to be answered", [&] { return _display.Screen(card) != asked; });
    return true;
}

void RealApp::AnswerAlert() {
    WaitUntil("the dialog", [this] { return AnswerAlertIfShown(); });
}

void RealApp::Click(Point point) {
    const QPoint at = OnScreen(point);
    _display.Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--delay", "0", "1"});
}

void RealApp::ClickThenChoose(Point opener, Point choice) {
    const QColor before = _display.Pixel(OnScreen(choice));
    Click(opener);
    WaitUntil("what the click brings up", [&] { return _display.Pixel(OnScreen(choice)) != before; });
    Click(choice);
}

void RealApp::ClickNoWait(Point point) {
    const QPoint at = OnScreen(point);
    _display.XdotoolNoWait(
        {"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--delay", "0", "1"});
}

void RealApp::PressNoWait(const QString& keys) {
    _display.XdotoolNoWait({"key", keys});
}

void RealApp::ScrollDown(Point point, int notches) {
    const QPoint at = OnScreen(point);
    constexpr auto WheelDown = "5";
    _display.Xdotool({"mousemove", QString::number(at.x()), QString::number(at.y()), "click", "--repeat",
                      QString::number(notches), "--delay", "1", WheelDown});
}

void RealApp::Press(const QString& keys) {
    _display.Xdotool({"key", keys});
}

void RealApp::Type(const QString& text) {
    _display.Xdotool({"type", "--delay", "2", text});
}

void RealApp::Open(const fs::path& file) {
    Press("ctrl+o");
    FocusWindow("Open");
    Type(file.c_str());
    Press("Return");
    WaitUntil("the dialog to close", [&] {
        return _display.Xdotool({"search", "--onlyvisible", "--name", "^Open$"}).isEmpty();
    });
    FocusWindow("Quorvane");
}

QString RealApp::SaveAs(const fs::path& file) {
    const QString title = "Save As";
    Press("ctrl+shift+s");
    const QString dialog = FocusWindow(title);
    Type(file.c_str());
    std::error_code absent;
    if (!fs::exists(file, absent))
        return "Return";
    Press("Return");
    // The question whether to replace the file is a window of the same title.
    QString question;
    WaitUntil("the question whether to replace the file", [&] {
        const QStringList shown =
            _display.Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).split('\n', Qt::SkipEmptyParts);
        question = shown.size() == 2 ? shown[shown[0] == dialog ? 1 : 0] : QString();
        return !question.isEmpty();
    });
    _display.Xdotool({"windowfocus", "--sync", question});
    return "y";
}

Point RealApp::Cell(int index) const {
    const float side = CanvasWidth / static_cast<float>(std::max(_canvasOnScreen.width() / 350, 2));
    return {side * (static_cast<float>(index) + 0.5f), _metrics.Height - side / 2};
}

ui::Rect RealApp::ActionButton(int index, bool video) const {
    return DetailLayout::ActionButton(_metrics, video && _metrics.RoomyLandscape(), index, video ? 4 : 6)
        .RectIn({_metrics.Width, _metrics.Height});
}

Point RealApp::PopupRow(float cardHeight, int index) const {
    const float scale = std::min(1.0f, _metrics.Height / (cardHeight + 60));
    const float aboveMiddle = cardHeight / 2 - 160 - 98 * static_cast<float>(index);
    return {_metrics.Width / 2, _metrics.Height / 2 + aboveMiddle * scale};
}

void RealApp::ChoosePopupRow(Point opener, float cardHeight, int index) {
    const float scale = std::min(1.0f, _metrics.Height / (cardHeight + 60));
    const Point row = PopupRow(cardHeight, index);
    // The card's margin beside the row: what lies behind may change by itself, as a video that plays does.
    const Point margin{_metrics.Width / 2 - 330 * scale, row.Y};
    // A popup that a click before has closed may still be on screen.
    WaitUntil("no popup", [&] { return !Shows(margin, Theme::Card); });
    Click(opener);
    WaitUntil("the popup", [&] { return Shows(margin, Theme::Card); });
    Click(row);
}

int RealApp::Quit() {
    Press("ctrl+q");
    test::WaitUntil("the program to quit", [this] { return _process.waitForFinished(0); });
    if (_process.exitCode() != 0)
        qWarning("%s", _process.readAll().constData());
    return _process.exitStatus() == QProcess::NormalExit ? _process.exitCode() : -1;
}

void RealApp::Kill() {
    _process.kill();
    _process.waitForFinished();
    // The next program must not take this one's last picture for its own.
    test::WaitUntil("the window to go", [this] {
        return _display.Xdotool({"search", "--name", "^Quorvane$"}).isEmpty();
    });
}

RefusedStart::RefusedStart(const VirtualDisplay& display, const Home& home, const QStringList& arguments)
    : _display(display) {
    QProcessEnvironment environment = home.Environment();
    environment.insert("DISPLAY", display.Name());
    _process.setProcessEnvironment(environment);
    _process.setProcessChannelMode(QProcess::MergedChannels);
    EndWithThisProcess(_process);
    _process.start(RealApp::Program(), arguments);
    test::WaitUntil("the dialog that tells why the program does not start", [this] {
        if (_process.waitForFinished(0))
            throw std::runtime_error("The program ended without a dialog:\n" + _process.readAll().toStdString());
        _dialog =
            _display.Xdotool({"search", "--onlyvisible", "--pid", QString::number(_process.processId())}).trimmed();
        return !_dialog.isEmpty();
    });
}

RefusedStart::~RefusedStart() {
    _process.kill();
    _process.waitForFinished();
}

std::string RefusedStart::Answer() {
    _display.Xdotool({"windowfocus", "--sync", _dialog});
    _display.Xdotool({"key", "Return"});
    test::WaitUntil("the program to end once its dialog is answered", [this] { return _process.waitForFinished(0); });
    if (_process.exitStatus() != QProcess::NormalExit || _process.exitCode() != 1)
        throw std::runtime_error("The program did not end as refused:\n" + _process.readAll().toStdString());
    return _process.readAll().toStdString();
}

} // namespace quorvane::test
