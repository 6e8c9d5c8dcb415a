// The desktop's menu bar.
#pragma once

#include "platform/loop/Callbacks.h"

class QAction;
class QMainWindow;

namespace quorvane {

/// Fills the window's menu bar with the controller's commands, each enabled only while it would do something.
class MenuBar {
public:
    explicit MenuBar(QMainWindow& window);

private:
    void RefreshNativeMenuState();
    void SaveAs();

    QMainWindow& _window;
    // Owned by the menus.
    QAction* _open;
    QAction* _saveAs;
    QAction* _copy;
    QAction* _settings;
    platform::Subscription _onPresent;
};

} // namespace quorvane
