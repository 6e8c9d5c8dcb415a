/*
 * Builds the File, Edit and Help menus and routes their commands to the controller or, for
 * quitting, to the window. The actions that can become unavailable are kept as members and updated
 * from the controller's menu state at each present of the frame loop. Opening and saving first let
 * the user choose a file, and the controller hears of it only once one is chosen. The controller
 * is looked up when a command or a present runs, so the menus may be built before it exists,
 * provided neither happens until then.
 */
#include "app/MenuBar.h"

#include "platform/loop/FrameLoop.h"
#include "platform/system/Device.h"
#include "platform/system/SystemServices.h"
#include "screens/shell/AppController.h"

#include <QFileDialog>
#include <QMainWindow>
#include <QMenuBar>

namespace quorvane {

namespace {

/// An error must not unwind through Qt.
template <class Command>
QAction* AddCommand(QMenu& menu, const char* text, const QKeySequence& shortcut, Command command) {
    // std::invoke accepts both a member function of the controller, such as OnNativeMenuCopy, and
    // a callable that takes the controller, such as Open.
    return menu.addAction(text, shortcut, [command] {
        platform::Log::Guarded([&] { std::invoke(command, AppController::Instance()); });
    });
}

void Open(AppController& app) {
    platform::SystemServices::Current().PickMedia("Open", true, [&app](const auto& file) {
        if (file)
            app.OnNativeMenuOpenFile(*file);
    });
}

} // namespace

// The callback reads actions that are set only in the body below, so no present may run before the
// constructor ends.
MenuBar::MenuBar(QMainWindow& window)
    : _window(window), _onPresent(platform::FrameLoop::Current().Present.Add([this] { RefreshNativeMenuState(); })) {
    QMenu& file = *window.menuBar()->addMenu("&File");
    _open = AddCommand(file, "&Open…", QKeySequence::Open, Open);
    _saveAs = AddCommand(file, "Save &As…", {"Ctrl+Shift+S"}, [this](AppController&) { SaveAs(); });
    file.addSeparator();
    file.addAction("&Quit", {"Ctrl+Q"}, &window, &QWidget::close);

    QMenu& edit = *window.menuBar()->addMenu("&Edit");
    _copy = AddCommand(edit, "&Copy", QKeySequence::Copy, &AppController::OnNativeMenuCopy);
    edit.addSeparator();
    _settings = AddCommand(edit, "&Settings…", {"Ctrl+,"}, &AppController::OnNativeMenuSettings);

    QMenu& help = *window.menuBar()->addMenu("&Help");
    AddCommand(help, "&Manual", QKeySequence::HelpContents, &AppController::OnNativeMenuHelp);
    AddCommand(help, "Open &Logs", {}, &AppController::OnNativeMenuOpenLogs);
    help.addSeparator();
    AddCommand(help, "&About", {}, &AppController::OnNativeMenuAbout);
}

void MenuBar::RefreshNativeMenuState() {
    const AppController::MenuState state = AppController::Instance().NativeMenuState();
    _open->setEnabled(state.CanOpen);
    _saveAs->setEnabled(state.CanExport);
    _copy->setEnabled(state.CanExport);
    _settings->setEnabled(state.CanChangeSettings);
}

void MenuBar::SaveAs() {
    QStringList filters{"PNG image (*.png)", "JPEG image (*.jpg *.jpeg)", "Measures table (*.csv)"};
    if (AppController::Instance().NativeMenuState().ShowsVideo)
        filters << "Video with measures (*.mp4)";

    auto* dialog =
        new QFileDialog(&_window, "Save As", QString::fromStdString(platform::Device::Current().PicturesDir));
    // open() below returns at once, so the dialog outlives this call and deletes itself when
    // closed, chosen or cancelled.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setNameFilters(filters);
    // The extension decides what is written, so a name without one takes that of the chosen kind.
    dialog->setDefaultSuffix("png");
    // The text after the first "*." is cut to three letters: "JPEG image (*.jpg *.jpeg)" gives
    // "jpg " and then "jpg". A filter must therefore list a three-letter extension first.
    QObject::connect(dialog, &QFileDialog::filterSelected,
                     [dialog](const QString& filter) { dialog->setDefaultSuffix(filter.section("*.", 1, 1).left(3)); });
    QObject::connect(dialog, &QFileDialog::fileSelected, [](const QString& path) {
        platform::Log::Guarded([&] { AppController::Instance().OnNativeMenuSaveFile(path.toStdString()); });
    });
    dialog->open();
}

} // namespace quorvane
