/*
 * Runs the app one frame at a time and ends the waits of routines at set points within it. Step
 * drains posted work, resolves the step waiters, calls Update, decides whether to paint, calls
 * Present and then resolves the paint waiters. Static access goes through one pointer to the
 * living loop.
 */
#include "platform/loop/FrameLoop.h"

#include <algorithm>
#include <chrono>
#include <iterator>
#include <stdexcept>

namespace quorvane::platform {

namespace {

FrameLoop* current = nullptr;

FrameLoop::Clock SteadyClock() {
    return [start = std::chrono::steady_clock::now()] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
}

} // namespace

FrameLoop::FrameLoop() : FrameLoop(SteadyClock()) {}

FrameLoop::FrameLoop(Clock clock) : _clock(std::move(clock)), _workers(std::make_unique<WorkerPool>()) {
    if (current)
        throw std::logic_error("There is a frame loop already.");
    current = this;
}

FrameLoop::~FrameLoop() {
    // Before `current` is cleared, as jobs still being joined may ask MainDispatcher() whether to
    // give up.
    StopWorkers();
    current = nullptr;
}

FrameLoop& FrameLoop::Current() {
    if (!current)
        throw std::logic_error("There is no frame loop.");
    return *current;
}

std::shared_ptr<Dispatcher> FrameLoop::MainDispatcher() {
    return current ? current->_dispatcher : nullptr;
}

WorkerPool* FrameLoop::CurrentWorkers() {
    return current ? current->_workers.get() : nullptr;
}

void FrameLoop::Step() {
    const double now = _clock();
    _deltaTime = static_cast<float>(now - std::exchange(_frameStart, now));

    _dispatcher->Drain();
    // Resolve continues a routine at once, and it may wait again: taking the list out first puts
    // that wait in the next frame and keeps the loop's iterators valid.
    for (const Promise<>& waiting : std::exchange(_waitingForStep, {}))
        waiting.Resolve();
    Update.Call();

    // What is left unpainted stays changed and is painted with the next frame that paints.
    _paintsThisFrame = !IsUnpaced() || !_lastPaint || now - *_lastPaint >= 1.0 / PaintRateWhileUnpaced;
    // Those who begin to wait while the frame is presented wait for the next paint.
    std::vector<Promise<>> painted;
    if (_paintsThisFrame) {
        _lastPaint = now;
        // With frames 5 and 8 painting, a NextFrame begun after frame 5 moves over in frame 8 and
        // ends in frame 9.
        std::ranges::move(std::exchange(_waitingForPaint, {}), std::back_inserter(_waitingForStep));
        painted = std::exchange(_waitingForPainted, {});
    }
    Present.Call();
    for (const Promise<>& waiting : painted)
        waiting.Resolve();
}

Task<> FrameLoop::NextFrame() {
    return _waitingForPaint.emplace_back().Wait();
}

Task<> FrameLoop::NextStep() {
    return _waitingForStep.emplace_back().Wait();
}

Task<> FrameLoop::NextPaint() {
    return _waitingForPainted.emplace_back().Wait();
}

void FrameLoop::SetPaused(bool paused) {
    if (std::exchange(_paused, paused) != paused)
        Paused.Call(paused);
}

void FrameLoop::StartWorker(std::function<void()> job) {
    if (!_dispatcher->IsClosed())
        _workers->Start(std::move(job));
}

void FrameLoop::StopWorkers() {
    // Closed first: a job blocked in Send would otherwise wait for this thread, while Stop waits
    // for the job.
    _dispatcher->Close();
    _workers->Stop();
}

} // namespace quorvane::platform
