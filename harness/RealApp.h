// The built program in a process of its own, worked from outside by mouse and keyboard.
#pragma once

#include "harness/VirtualDisplay.h"
#include "platform/ui/Placement.h"
#include "screens/detail/DetailLayout.h"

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

/// Points are in canvas units from the bottom-left. A wait throws when the program ends meanwhile.
class RealApp {
public:
    static const char* Program();

    /// Returns as soon as the process runs. It is killed at the latest with this object.
    RealApp(const VirtualDisplay& display, const Home& home, const QStringList& arguments = {});
    ~RealApp();

    void WaitUntil(const std::string& what, const std::function<bool()>& done);
    /// Finds the window, once it has drawn something, and gives it the keyboard. Needed before all that follows.
    void WaitForWindow();
    [[nodiscard]] const DetailLayout::Metrics& Metrics() const { return _metrics; }

    [[nodiscard]] bool Shows(ui::Point point, ui::Color color) const;
    void WaitForCatalog();
    void WaitForDetail(bool video);

    void Click(ui::Point point);
    /// Turns the mouse wheel there, towards the end of a list.
    void ScrollDown(ui::Point point, int notches);
    /// In xdotool's spelling: "ctrl+o".
    void Press(const QString& keys);
    /// In xdotool's spelling, to the window that has the keyboard.
    void Type(const QString& text);
    /// Through File > Open.
    void Open(const std::filesystem::path& file);
    /// Through File > Save As, answering yes when asked whether to replace the file that is there. Returns once the
    /// last key is pressed: the app may save the file before its dialog has gone, and the dialog takes the keyboard
    /// with it.
    void SaveAs(const std::filesystem::path& file);

    /// Where the app puts its controls.
    [[nodiscard]] ui::Point Cell(int index) const;
    [[nodiscard]] ui::Rect ActionButton(int index, bool video) const;
    [[nodiscard]] ui::Point PopupRow(float cardHeight, int index) const;

    /// Returns the exit code, or -1 after a crash.
    int Quit();
    /// With SIGKILL.
    void Kill();
    [[nodiscard]] qint64 ProcessId() const { return _process.processId(); }

private:
    QString FocusWindow(const QString& title);
    [[nodiscard]] QPoint OnScreen(ui::Point point) const;

    const VirtualDisplay& _display;
    bool _phone;
    QProcess _process;
    QRect _canvasOnScreen;
    DetailLayout::Metrics _metrics;
};

} // namespace quorvane::test
