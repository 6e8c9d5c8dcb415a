// The state of mouse, fingers and keys, for code that follows gestures frame by frame.
#pragma once

#include "platform/system/Geometry.h"

#include <vector>

namespace quorvane::ui {

/// Positions are screen pixels from the bottom-left. "This frame" means since the previous frame ended.
struct Input {
    struct Touch {
        int Id = 0;
        platform::Point Position;
        bool BeganThisFrame = false;
    };

    /// The fingers on the screen, oldest first, but for those that are a dialog's.
    std::vector<Touch> Touches;
    platform::Point MousePosition;
    /// The left button, unless it is a dialog's.
    bool MouseHeld = false;
    bool MousePressedThisFrame = false;
    /// Steps turned this frame; away from the user is positive. Those over a dialog are the dialog's alone, and none
    /// count where the screen does not yet show the dialogs as they are.
    float Wheel = 0;
    bool EscapePressedThisFrame = false;
};

} // namespace quorvane::ui
