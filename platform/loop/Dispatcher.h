// Carries work from any thread to the main thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace quorvane::platform {

/// The main thread is the one that created it. Every member but Drain may be called from any thread.
class Dispatcher {
public:
    [[nodiscard]] bool IsMainThread() const { return std::this_thread::get_id() == _mainThread; }

    /// Queues `work` and returns. Once closed, the work is dropped.
    void Post(std::function<void()> work);

    /// Runs `work` on the main thread and returns when it has run; its error is rethrown here. Throws
    /// std::runtime_error, without running it, when the dispatcher closes first.
    void Send(const std::function<void()>& work);

    /// Runs the work queued so far. Main thread only.
    void Drain();

    /// Blocks until there is work to drain, at most for `timeout`.
    void WaitForWork(std::chrono::milliseconds timeout);

    /// `wake` is called on the posting thread when the queue stops being empty; it should have Drain called soon.
    void SetWakeUp(std::function<void()> wake);

    /// Drops the queued work, which ends every waiting Send with an error, and accepts no more.
    void Close();
    [[nodiscard]] bool IsClosed() const;

private:
    const std::thread::id _mainThread = std::this_thread::get_id();
    mutable std::mutex _mutex;
    std::condition_variable _posted;
    std::deque<std::function<void()>> _queue;
    std::function<void()> _wake;
    bool _closed = false;
};

} // namespace quorvane::platform
