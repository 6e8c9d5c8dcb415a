// The app's heartbeat: frames, clocks, pause and resume, and the worker pool.
#pragma once

#include "platform/loop/Callbacks.h"
#include "platform/loop/Dispatcher.h"
#include "platform/loop/Promise.h"
#include "platform/loop/WorkerPool.h"

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

namespace quorvane::platform {

/// One exists at a time, on the main thread. It has no timer of its own: the window steps it StepRate() times a second,
/// sixty while nothing is Unpaced, and a test steps it by hand.
class FrameLoop {
public:
    /// Seconds since the loop was made.
    using Clock = std::function<double()>;

    FrameLoop();
    explicit FrameLoop(Clock clock);
    ~FrameLoop();
    FrameLoop(const FrameLoop&) = delete;
    FrameLoop& operator=(const FrameLoop&) = delete;

    static FrameLoop& Current();
    /// The main thread's dispatcher, or null while there is no loop. It stays safe to use after the loop has gone.
    static std::shared_ptr<Dispatcher> MainDispatcher();
    /// The loop's worker pool, or null while there is no loop.
    static WorkerPool* CurrentWorkers();

    /// While any is held, the loop is stepped as soon as a frame is done instead of at TargetFrameRate, and paints at
    /// most PaintRateWhileUnpaced times a second: for work that waits for a frame only to let the others run. Any
    /// number may be held at once, released in any order. Main thread only; one may outlive its loop.
    class Unpaced {
    public:
        explicit Unpaced(FrameLoop& loop) : _holders(loop._unpacedHolders) { ++*_holders; }
        ~Unpaced() { --*_holders; }
        Unpaced(const Unpaced&) = delete;
        Unpaced& operator=(const Unpaced&) = delete;

    private:
        std::shared_ptr<int> _holders;
    };

    /// One frame: posted work, the routines that wait for it, the Update callbacks, then the Present callbacks.
    void Step();

    /// Ends in the frame after the next one that paints, so whatever was changed before the wait has been drawn.
    Task<> NextFrame();
    /// Ends in the next frame, painted or not: for work that waits only to let the others run.
    Task<> NextStep();
    /// Ends in the next frame that paints, once its Present callbacks have drawn what was changed before the wait:
    /// for work that must not begin before that is on screen, and need not wait for the next frame either.
    Task<> NextPaint();

    /// Seconds since start-up.
    [[nodiscard]] float Now() const { return static_cast<float>(_clock()); }
    /// The time at which the latest frame began.
    [[nodiscard]] float FrameStart() const { return static_cast<float>(_frameStart); }
    /// Seconds between the starts of the previous frame and this one.
    [[nodiscard]] float DeltaTime() const { return _deltaTime; }

    /// Tells the Paused callbacks when the app goes to the background (true) or returns (false).
    void SetPaused(bool paused);
    /// False while the app is in the background and nothing has asked to keep running there.
    [[nodiscard]] bool WantsFrames() const { return !_paused || RunInBackground; }

    /// Runs `job`, which must not throw, on the worker pool. Prefer RunOnWorker.
    void StartWorker(std::function<void()> job);
    /// The app's one pool of threads, which the workers' jobs and all work shared out between threads take theirs
    /// from. It lives as long as the loop; once the workers have stopped, shared-out work runs on its caller.
    [[nodiscard]] WorkerPool& Workers() { return *_workers; }
    /// Begins the shutdown: ends every hand-over with an error, drops the jobs that have not begun and waits for the
    /// rest. No routine that waits for a worker continues afterwards.
    void StopWorkers();

    [[nodiscard]] bool IsUnpaced() const { return *_unpacedHolders > 0; }
    /// How many times a second the loop is to be stepped now.
    [[nodiscard]] int StepRate() const { return IsUnpaced() ? UnpacedFrameRate : TargetFrameRate; }
    /// Whether the frame being stepped paints: the Present callbacks are called in every frame, and only those of a
    /// frame that paints are to draw.
    [[nodiscard]] bool PaintsThisFrame() const { return _paintsThisFrame; }

    Callbacks<> Update;
    /// At the end of every frame.
    Callbacks<> Present;
    Callbacks<bool> Paused;
    /// The rate at which a display shows frames.
    static constexpr int DisplayFrameRate = 60;
    /// Painting a video analysis' progress line after every frame would take a tenth of the analysis.
    static constexpr int PaintRateWhileUnpaced = 20;
    static constexpr int UnpacedFrameRate = 1000;
    /// The rate at which the loop is stepped while nothing is Unpaced.
    int TargetFrameRate = DisplayFrameRate;
    bool RunInBackground = false;

private:
    Clock _clock;
    double _frameStart = 0;
    float _deltaTime = 0;
    bool _paused = false;
    std::shared_ptr<int> _unpacedHolders = std::make_shared<int>(0);
    bool _paintsThisFrame = true;
    std::optional<double> _lastPaint;
    std::vector<Promise<>> _waitingForPaint;
    std::vector<Promise<>> _waitingForStep;
    std::vector<Promise<>> _waitingForPainted;
    std::shared_ptr<Dispatcher> _dispatcher = std::make_shared<Dispatcher>();
    std::unique_ptr<WorkerPool> _workers;
};

inline Task<> NextFrame() {
    return FrameLoop::Current().NextFrame();
}

inline Task<> NextStep() {
    return FrameLoop::Current().NextStep();
}

inline Task<> NextPaint() {
    return FrameLoop::Current().NextPaint();
}

/// Starts `work` on the worker pool; the task ends on the main thread with its value or its error. The work goes on
/// even if the task is destroyed, so it must own what it touches. Long work should give up once
/// `FrameLoop::MainDispatcher()->IsClosed()`.
template <class Work, class T = std::invoke_result_t<Work&>>
Task<T> RunOnWorker(Work work) {
    const Promise<T> promise;
    auto job = [promise, work = std::make_shared<Work>(std::move(work)), main = FrameLoop::MainDispatcher()] {
        try {
            if constexpr (std::is_void_v<T>) {
                (*work)();
                main->Post([promise] { promise.Resolve(); });
            } else {
                main->Post([promise, value = std::make_shared<T>((*work)())] { promise.Resolve(std::move(*value)); });
            }
        } catch (...) {
            main->Post([promise, error = std::current_exception()] { promise.Reject(error); });
        }
    };
    FrameLoop::Current().StartWorker(std::move(job));
    return promise.Wait();
}

} // namespace quorvane::platform
