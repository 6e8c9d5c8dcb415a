/*
 * A single-shot timer, started anew after each timeout, steps the loop, while posted work is
 * drained through Qt's event queue between steps.
 */
#include "platform/window/FrameTimer.h"

namespace quorvane::platform {

using namespace std::chrono;

FrameTimer::FrameTimer(FrameLoop& loop) : _loop(loop) {
    FrameLoop::MainDispatcher()->SetWakeUp([this] {
        // Queued, so that the drain runs on the timer's thread, whichever thread posted.
        QMetaObject::invokeMethod(
            &_timer, [] { FrameLoop::MainDispatcher()->Drain(); }, Qt::QueuedConnection);
    });
    _timer.setSingleShot(true);
    _timer.setTimerType(Qt::PreciseTimer);
    _timer.callOnTimeout([this] { OnTimeout(); });
    _timer.start(0);
}

FrameTimer::~FrameTimer() {
    FrameLoop::MainDispatcher()->SetWakeUp(nullptr);
}

void FrameTimer::OnTimeout() {
    if (_loop.WantsFrames())
        _loop.Step();
    const auto now = steady_clock::now();
    // At 50 steps a second, a step due at 100 ms sets the next for 120; if it is already 130, the
    // next is due at once.
    _frameDue = std::max(_frameDue + nanoseconds(1s) / _loop.StepRate(), now);
    _timer.start(round<milliseconds>(_frameDue - now));
}

} // namespace quorvane::platform
