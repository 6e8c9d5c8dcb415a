// Runs the frame loop from Qt's event loop. Like all of this folder, for the program's entry point only.
#pragma once

#include "platform/loop/FrameLoop.h"

#include <QTimer>

#include <chrono>

namespace quorvane::platform {

/// Steps the loop at its target rate, and runs what workers post without waiting for a frame. A frame that ran late
/// is followed by the next at once; lost time is not made up.
class FrameTimer {
public:
    explicit FrameTimer(FrameLoop& loop);
    ~FrameTimer();

private:
    void OnTimeout();

    FrameLoop& _loop;
    QTimer _timer;
    std::chrono::steady_clock::time_point _frameDue = std::chrono::steady_clock::now();
};

} // namespace quorvane::platform
