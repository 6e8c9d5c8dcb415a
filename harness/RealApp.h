// The built program in a process of its own, worked from outside by mouse and keyboard.
#pragma once

#include "harness/VirtualDisplay.h"
#include "platform/ui/Placement.h"
#include "screens/detail/DetailLayout.h"

#include <QTemporaryDir>

#include <filesystem>
#include <vector>

namespace quorvane::test {

/// The folders of a user who has never run the app. The desktop's "open this address" is only recorded.
class Home {
public:
    Home();

    [[nodiscard]] std::filesystem::path Dir() const { return _dir.path().toStdString(); }
    [[nodiscard]] std::filesystem::path DataDir() const { return Dir() / ".local/share/Quorvane"; }
    [[nodiscard]] QProcessEnvironment Environment() const;
    /// The entries that the detail screen has shown, which is the last step of an import.
    [[nodiscard]] std::vector<std::filesystem::path> ShownEntries() const;
    /// One line an address.
    [[nodiscard]] std::string OpenedUrls() const;

private:
    QTemporaryDir _dir;
};

/// A card that the app draws in the middle of the window for a dialog or a popup. Most shrink to keep a margin in a
/// window too low for them.
struct Card {
    float Height;
    bool Shrinks = true;
};

/// Starts `program` on the display, with the home's environment and what it prints and its errors together, and
/// returns at once. It ends with this process at the latest.
void StartOnDisplay(QProcess& process, const VirtualDisplay& display, const Home& home, const QString& program,
                    const QStringList& arguments);

/// Points are in canvas units from the bottom-left. A wait throws when the program ends meanwhile.
class RealApp {
public:
    static const char* Program();

    /// Returns as soon as the process runs. It is killed at the latest with this object. `program` is the built
    /// program, or one that runs the same app with stand-ins.
    RealApp(const VirtualDisplay& display, const Home& home, const QStringList& arguments = {},
            const QString& program = Program());
    ~RealApp();

    /// One that waits in vain says where it left a picture of the screen and a copy of the program's log.
    void WaitUntil(const std::string& what, const std::function<bool()>& done);
    /// Finds the window, once it has drawn something, and gives it the keyboard. Needed before all that follows.
    void WaitForWindow();
    [[nodiscard]] const DetailLayout::Metrics& Metrics() const { return _metrics; }

    [[nodiscard]] bool Shows(ui::Point point, ui::Color color) const;
    [[nodiscard]] bool ShowsCatalog() const;
    void WaitForCatalog();
    /// The detail screen of a video or a photo, with nothing over it: its delete button is seen unshaded.
    [[nodiscard]] bool ShowsDetail(bool video) const;
    void WaitForDetail(bool video);
    /// Taps the catalog's cell, and waits for the detail screen of its entry, which takes no tap before it is shown.
    void OpenCell(int index, bool video);
    /// Waits until the card is drawn, which that point of it, from its middle in its own units, tells by its colour: a
    /// card takes no click before.
    void WaitForCard(const std::string& what, const Card& card, ui::Point fromMiddle, ui::Color color);
    /// When the app's own dialog, one with OK alone, is on screen: answers it, waits until it has gone or another has
    /// taken its place, and returns true. Returns false at once otherwise.
    bool AnswerAlertIfShown();
    /// Waits for such a dialog, and answers it.
    void AnswerAlert();

    void Click(ui::Point point);
    /// Clicks `opener`, then `choice` once what that click brought up shows there: a dialog takes no click before it
    /// is drawn.
    void ClickThenChoose(ui::Point opener, ui::Point choice);
    /// Both return at once, while the click or the keys have yet to reach the program: a kill that is timed from
    /// then can come before them, while they are handled, or after.
    void ClickNoWait(ui::Point point);
    void PressNoWait(const QString& keys);
    /// Turns the mouse wheel there, towards the end of a list.
    void ScrollDown(ui::Point point, int notches);
    /// In xdotool's spelling: "ctrl+o".
    void Press(const QString& keys);
    /// In xdotool's spelling, to the window that has the keyboard.
    void Type(const QString& text);
    /// Through File > Open.
    void Open(const std::filesystem::path& file);
    /// Types the file's name into File > Save As, and, when the file is there, asks to save it and waits for the
    /// question whether to replace it. Answers the key that then saves the file, Return or yes, which is the caller's
    /// to press: the app saves it before the dialog has gone, and the dialog takes the keyboard with it.
    [[nodiscard]] QString SaveAs(const std::filesystem::path& file);

    /// Where the app puts its controls.
    [[nodiscard]] ui::Point Cell(int index) const;
    [[nodiscard]] ui::Rect ActionButton(int index, bool video) const;
    [[nodiscard]] ui::Rect DeleteButton(bool video) const { return ActionButton(video ? 3 : 4, video); }
    /// A control of a video's transport strip.
    [[nodiscard]] ui::Rect TransportControl(ui::Placement DetailLayout::TransportControls::*control) const;
    /// A point of the card, from its middle in its own units.
    [[nodiscard]] ui::Point OnCard(const Card& card, ui::Point fromMiddle) const;
    [[nodiscard]] ui::Point PopupRow(float cardHeight, int index) const;
    /// Clicks `opener`, then the row of the popup that it brings up once the popup is drawn.
    void ChoosePopupRow(ui::Point opener, float cardHeight, int index);
    /// Taps the middle of a video's frame slider, and waits until the slider shows the frame there: a cut keeps the
    /// frames from or up to the one shown, which a user sees before cutting.
    void SeekToMiddle();

    /// Returns the exit code, or -1 after a crash.
    int Quit();
    /// With SIGKILL.
    void Kill();
    [[nodiscard]] qint64 ProcessId() const { return _process.processId(); }

private:
    /// The windows on screen of exactly that title, as xdotool lists them.
    [[nodiscard]] QStringList WindowsTitled(const QString& title) const;
    /// Waits for a window of that title, gives it the keyboard and returns it.
    QString FocusWindow(const QString& title);
    /// Keeps the screen and the log where they outlive the test's home, and tells where.
    [[nodiscard]] std::string KeepWhatIsShown() const;
    [[nodiscard]] QPoint OnScreen(ui::Point point) const;

    const VirtualDisplay& _display;
    bool _phone;
    std::filesystem::path _log;
    QProcess _process;
    QRect _canvasOnScreen;
    DetailLayout::Metrics _metrics;
};

/// A point of a card's margin, left of the rows of its list, at that height from its middle: it shows the card's own
/// colour, where nothing else is drawn.
constexpr ui::Point BesideRow(float aboveMiddle) {
    return {-330, aboveMiddle};
}

/// The part of a video's frame slider before its handle.
inline constexpr ui::Color SliderFill{0.2f, 0.6f, 1};

/// The card of the app's questions, and of its dialogs with OK alone.
inline constexpr Card Question{640};
/// The middle of a question's OK, from the card's middle: above Cancel where the question offers one, or in its place.
constexpr ui::Point QuestionOk(bool withCancel) {
    return {0, withCancel ? -146.0f : -248.0f};
}

/// Waits until the window of a program that has ended has gone: the next program must not take its last picture for
/// its own.
void WaitForWindowToGo(const VirtualDisplay& display);

/// The program started where it cannot go on, such as beside another one: it tells why in a dialog, and waits.
class RefusedStart {
public:
    /// Returns once the dialog is on screen. Throws when the program ends before it shows one.
    RefusedStart(const VirtualDisplay& display, const Home& home, const QStringList& arguments = {});
    ~RefusedStart();

    /// Closes the dialog with its OK, and returns what the program printed. Throws unless it then ends, with exit code
    /// 1. The keyboard's focus is left to the caller.
    std::string Answer();

private:
    const VirtualDisplay& _display;
    QProcess _process;
    QString _dialog;
};

} // namespace quorvane::test
