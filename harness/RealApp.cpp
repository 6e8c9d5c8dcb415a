/*
 * Runs the program as a process of its own on a virtual display and uses it as a person would:
 * xdotool sends the input, and the colours of single pixels tell what is shown. Home supplies the
 * folder and the environment in which both RealApp and RefusedStart launch it. WaitForWindow has
 * to come before anything that takes a canvas point, since it measures the canvas from which
 * OnScreen and the layout methods work. Most actions then wait for their visible effect through
 * RealApp's WaitUntil, which also notices that the program has ended.
 */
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

// The canvas is this many units wide on any window; its height in units follows from the window's
// shape.
constexpr float CanvasWidth = 1080;
// At 96 pixels to the inch, about 3.78.
constexpr float PixelsPerMm = 96 / 25.4f;
constexpr float CardWidth = 700;
/// The room that a card that shrinks keeps above and below itself, together.
constexpr float CardMargin = 60;

/// The middle of a popup's row, from the card's middle.
Point PopupRowFromMiddle(float cardHeight, int index) {
    // The y axis points up: on a card 600 high, row 0 lies 140 above the middle and row 1 lies 42
    // above it.
    return {0, cardHeight / 2 - 160 - 98 * static_cast<float>(index)};
}

// Allows for rounding: a channel may be off by three of its 255 steps, but not by four.
bool Near(const QColor& shown, ui::Color color) {
    const auto near = [](float a, float b) { return std::abs(a - b) < 0.015f; };
    return near(shown.redF(), color.R) && near(shown.greenF(), color.G) && near(shown.blueF(), color.B);
}

} // namespace

Home::Home() {
    // Takes the place of the system's xdg-open, because Environment puts this folder first in
    // PATH. It opens nothing and appends the address to a file that OpenedUrls reads.
    Files::WriteText(Dir() / "xdg-open", "#!/bin/sh\necho \"$1\" >>\"$HOME/opened\"\n");
    fs::permissions(Dir() / "xdg-open", fs::perms::owner_all);
    // Created empty, so that OpenedUrls can read it before anything was opened.
    Files::WriteText(Dir() / "opened", "");
    // Qt's search for a desktop bus leaks inside that library.
    Files::WriteText(Dir() / "known-leaks", "leak:libdbus-1\n");
    // ShownEntries lists this folder and would throw if it did not exist.
    Files::CreateFolder(DataDir() / "catalog");
}

QProcessEnvironment Home::Environment() const {
    // Starts empty rather than from the tests' own environment, so the program sees only what is
    // inserted here.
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
        // The error code makes a plain file among the folders count as no entry instead of
        // throwing.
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

void StartOnDisplay(QProcess& process, const VirtualDisplay& display, const Home& home, const QString& program,
                    const QStringList& arguments) {
    QProcessEnvironment environment = home.Environment();
    environment.insert("DISPLAY", display.Name());
    process.setProcessEnvironment(environment);
    // Puts the error output into the same stream, so that the readAll in a failure message shows
    // both.
    process.setProcessChannelMode(QProcess::MergedChannels);
    EndWithThisProcess(process);
    process.start(program, arguments);
}

// Returns once the process runs, which is before its window is up; WaitForWindow waits for that.
RealApp::RealApp(const VirtualDisplay& display, const Home& home, const QStringList& arguments, const QString& program)
    : _display(display), _phone(arguments.contains("--phone")), _log(home.DataDir() / "quorvane.log") {
    StartOnDisplay(_process, display, home, program, arguments);
    if (!_process.waitForStarted())
        throw std::runtime_error("The program did not start.");
}

RealApp::~RealApp() {
    Kill();
}

void RealApp::WaitUntil(const std::string& what, const std::function<bool()>& done) {
    try {
        test::WaitUntil(what, [&] {
            // Checked before the condition on each try, so a crash is reported with the program's
            // output instead of as a wait that ran out.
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
    // Together with the process id, the counter keeps the files of several failed waits apart.
    static int kept = 0;
    const fs::path stem = fs::temp_directory_path() /
                          ("quorvane-waited-" + std::to_string(_process.processId()) + "-" + std::to_string(++kept));
    fs::path screen = stem;
    screen += ".png";
    fs::path log = stem;
    log += ".log";
    std::string told;
    // A picture or log that cannot be saved is left out of the message without an error, so the
    // failed wait remains what is reported.
    if (_display.Screen().save(QString::fromStdString(screen.string())))
        told += "\nThe screen: " + screen.string();
    if (std::error_code notCopied; fs::copy_file(_log, log, fs::copy_options::overwrite_existing, notCopied))
        told += "\nThe program's log: " + log.string();
    return told;
}

QStringList RealApp::WindowsTitled(const QString& title) const {
    // The anchors demand the whole title, which is read as a regular expression. The result holds
    // one window id for each line, and is empty when nothing matches.
    return _display.Xdotool({"search", "--onlyvisible", "--name", "^" + title + "$"}).split('\n', Qt::SkipEmptyParts);
}

QString RealApp::FocusWindow(const QString& title) {
    QString window;
    WaitUntil("the window " + title.toStdString(), [&] {
        const QStringList shown = WindowsTitled(title);
        if (shown.isEmpty())
            return false;
        // Of two, the one listed first, which lies lower: a second program's dialog bears the program's title, comes
        // up above its window, and may still be on screen a moment after that second program has ended.
        window = shown.front();
        return true;
    });
    _display.Xdotool({"windowfocus", "--sync", window});
    return window;
}

void RealApp::WaitForWindow() {
    const QString geometry = _display.Xdotool({"getwindowgeometry", FocusWindow("Quorvane")});
    // From "Position: 10,20 (screen: 0)" and "Geometry: 1280x800" on the next line it captures 10,
    // 20, 1280 and 800.
    const auto numbers = QRegularExpression(R"((\d+),(\d+).*\n.*: (\d+)x(\d+))").match(geometry);
    const auto number = [&](int index) { return numbers.captured(index).toInt(); };
    _canvasOnScreen = {number(1), number(2), number(3), number(4)};

    if (!_phone) {
        // The canvas begins where the light menu bar ends.
        const auto isLight = [&] { return qGray(_display.Pixel(_canvasOnScreen.topRight())) > 200; };
        WaitUntil("the menu bar", isLight);
        constexpr int MaxMenuBarHeight = 30;
        // Each light row moves the canvas's top edge down by one, and isLight then looks at the
        // new edge. The limit stops this if the canvas itself is light.
        for (int row = 0; row < MaxMenuBarHeight && isLight(); ++row)
            _canvasOnScreen.adjust(0, 1, 0, 0);
    }
    // A canvas of 1350 x 800 pixels has 0.8 units to the pixel, so it is 640 units high.
    const float unitsPerPixel = CanvasWidth / static_cast<float>(_canvasOnScreen.width());
    _metrics = {CanvasWidth, static_cast<float>(_canvasOnScreen.height()) * unitsPerPixel, !_phone,
                PixelsPerMm * unitsPerPixel};
}

// Canvas points count up from the bottom left, screen points down from the top. On a canvas 540
// pixels wide, the point (100, 200) lies 50 pixels right of the bottom left corner and 100 above
// it.
QPoint RealApp::OnScreen(Point point) const {
    return _canvasOnScreen.bottomLeft() +
           (QPointF(point.X, -point.Y) * _canvasOnScreen.width() / CanvasWidth).toPoint();
}

bool RealApp::Shows(Point point, ui::Color color) const {
    return Near(_display.Pixel(OnScreen(point)), color);
}

bool RealApp::ShowsCatalog() const {
    // A single pixel of the bar close to the left edge stands for the whole screen. On a phone it
    // is read higher up.
    return Shows({3, _phone ? 100.0f : 10.0f}, Theme::Bar);
}

void RealApp::WaitForCatalog() {
    WaitUntil("the catalog", [this] { return ShowsCatalog(); });
}

bool RealApp::ShowsDetail(bool video) const {
    // The delete button is translucent, over black; a phone's lies above its navigation bar.
    constexpr float OverBlack = 0.85f;
    // Over black, a translucent colour keeps just its opacity's share of each channel.
    const ui::Color deleteButton{Theme::Danger.R * OverBlack, Theme::Danger.G * OverBlack, Theme::Danger.B * OverBlack};
    return Shows(DeleteButton(video).At({0.1f, 0.7f}), deleteButton);
}

void RealApp::WaitForDetail(bool video) {
    WaitUntil("the detail screen", [&] { return ShowsDetail(video); });
}

void RealApp::OpenCell(int index, bool video) {
    Click(Cell(index));
    WaitForDetail(video);
}

void RealApp::WaitForCard(const std::string& what, const Card& card, Point fromMiddle, ui::Color color) {
    WaitUntil(what, [&] { return Shows(OnCard(card, fromMiddle), color); });
}

// Returns false, without a click, when the OK button's colour is not at its place.
bool RealApp::AnswerAlertIfShown() {
    const Point ok = OnCard(Question, QuestionOk(false));
    const QRect card = QRect(OnScreen(OnCard(Question, {-CardWidth / 2, Question.Height / 2})),
                             OnScreen(OnCard(Question, {CardWidth / 2, -Question.Height / 2})))
                           .normalized();
    // Judged from one picture, which is then compared with what follows: the program repaints a change in several
    // pieces, so a dialog that has just gone can still show in one of them a moment longer.
    const QImage asked = _display.Screen(card);
    // The picture holds only the card, so the screen position is taken relative to the card's
    // corner.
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

// Needs a choice whose place changes colour when the opener's content appears. The colour is read
// before the click, since afterwards it might already be the new one.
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
    // X11 reports the wheel as button presses, with button 5 for one notch down.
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

// Each wait keeps the keys in the right window: the path is typed only once the dialog has the
// focus, and at the end the main window has it again for the next key.
void RealApp::Open(const fs::path& file) {
    Press("ctrl+o");
    FocusWindow("Open");
    Type(file.c_str());
    Press("Return");
    WaitUntil("the dialog to close", [&] { return WindowsTitled("Open").isEmpty(); });
    FocusWindow("Quorvane");
}

// Stops just before the file is written and returns the key that the caller must still press:
// Return for a new file, y to confirm that an existing one is replaced.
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
        const QStringList shown = WindowsTitled(title);
        // The question is whichever of the two windows is not the dialog already known. With any
        // other number of windows the wait goes on.
        question = shown.size() == 2 ? shown[shown[0] == dialog ? 1 : 0] : QString();
        return !question.isEmpty();
    });
    _display.Xdotool({"windowfocus", "--sync", question});
    return "y";
}

Point RealApp::Cell(int index) const {
    // One column for each full 350 pixels, but at least two. A canvas 1080 pixels wide has three
    // columns of 360 units, and cell 1 has its middle at x 540. Only the top row is covered, so
    // the index must stay below the number of columns.
    const float side = CanvasWidth / static_cast<float>(std::max(_canvasOnScreen.width() / 350, 2));
    return {side * (static_cast<float>(index) + 0.5f), _metrics.Height - side / 2};
}

ui::Rect RealApp::ActionButton(int index, bool video) const {
    // A video's detail screen divides the space among four buttons, a photo's among six.
    return DetailLayout::ActionButton(_metrics, video && _metrics.RoomyLandscape(), index, video ? 4 : 6)
        .RectIn({_metrics.Width, _metrics.Height});
}

// The pointer to member picks the control, whose rectangle is worked out within the size of the
// transport strip.
ui::Rect RealApp::TransportControl(ui::Placement DetailLayout::TransportControls::*control) const {
    const Point strip = DetailLayout::MeasurementLayout(_metrics, true).Transport.Size();
    return (DetailLayout::TransportLayout(_metrics).*control).RectIn(strip);
}

Point RealApp::OnCard(const Card& card, Point fromMiddle) const {
    // A card is never enlarged. On a canvas 640 high, a shrinking card of 740 gets 640 / 800 =
    // 0.8, so a point 100 above its middle is found 80 above.
    const float scale = card.Shrinks ? std::min(1.0f, _metrics.Height / (card.Height + CardMargin)) : 1.0f;
    return Point{_metrics.Width / 2, _metrics.Height / 2} + fromMiddle * scale;
}

Point RealApp::PopupRow(float cardHeight, int index) const {
    return OnCard({cardHeight}, PopupRowFromMiddle(cardHeight, index));
}

// What lies behind the margin must not have the card's colour, or the wait for no popup would
// fail.
void RealApp::ChoosePopupRow(Point opener, float cardHeight, int index) {
    const Card card{cardHeight};
    // The card's margin beside the row: what lies behind may change by itself, as a video that plays does.
    const Point margin = BesideRow(PopupRowFromMiddle(cardHeight, index).Y);
    // A popup that a click before has closed may still be on screen.
    WaitUntil("no popup", [&] { return !Shows(OnCard(card, margin), Theme::Card); });
    Click(opener);
    WaitForCard("the popup", card, margin, Theme::Card);
    Click(PopupRow(cardHeight, index));
}

void RealApp::SeekToMiddle() {
    const ui::Rect slider = TransportControl(&DetailLayout::TransportControls::Slider);
    Click(slider.Centre());
    // Filled up to the handle, whether it came from the start or from the end.
    WaitUntil("the seek", [&] {
        // Filled at 40 % and unfilled at 60 % puts the handle between the two.
        return Shows(slider.At({0.4f, 0.5f}), SliderFill) && !Shows(slider.At({0.6f, 0.5f}), SliderFill);
    });
}

// Returns the program's exit code, or -1 if it crashed. It uses the plain WaitUntil, because the
// member's would treat the awaited end as a failure.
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
    // A window that lingers could be taken for that of the next program started on the same
    // display.
    WaitForWindowToGo(_display);
}

void WaitForWindowToGo(const VirtualDisplay& display) {
    // Searches without --onlyvisible, so a window that is merely hidden still counts as there.
    WaitUntil("the window to go", [&] { return display.Xdotool({"search", "--name", "^Quorvane$"}).isEmpty(); });
}

// For a start that ends in a dialog instead of the main window. The dialog is found by the process
// id, so its title does not matter.
RefusedStart::RefusedStart(const VirtualDisplay& display, const Home& home, const QStringList& arguments)
    : _display(display) {
    StartOnDisplay(_process, display, home, RealApp::Program(), arguments);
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

// Closes the dialog and demands a normal end with exit code 1; a crash or any other code throws.
// Returns what the program has printed.
std::string RefusedStart::Answer() {
    _display.Xdotool({"windowfocus", "--sync", _dialog});
    _display.Xdotool({"key", "Return"});
    test::WaitUntil("the program to end once its dialog is answered", [this] { return _process.waitForFinished(0); });
    if (_process.exitStatus() != QProcess::NormalExit || _process.exitCode() != 1)
        throw std::runtime_error("The program did not end as refused:\n" + _process.readAll().toStdString());
    return _process.readAll().toStdString();
}

} // namespace quorvane::test
