/*
 * Hands closures to the main thread through one queue under a mutex. Post appends and signals,
 * Send posts and blocks on a future, and Drain swaps the queue out and runs it. Close is final:
 * what is still queued is destroyed unrun.
 */
#include "platform/loop/Dispatcher.h"

#include "platform/system/Log.h"

#include <future>
#include <memory>
#include <stdexcept>

namespace quorvane::platform {

void Dispatcher::Post(std::function<void()> work) {
    const std::lock_guard lock(_mutex);
    if (_closed)
        return;
    _queue.push_back(std::move(work));
    _posted.notify_one();
    // Three posts before a Drain wake once. The mutex is held here, so `_wake` must not call back
    // into the dispatcher.
    if (_wake && _queue.size() == 1)
        _wake();
}

void Dispatcher::Send(const std::function<void()>& work) {
    if (IsMainThread()) {
        work();
        return;
    }
    // The queue holds the only reference, so dropping the work breaks the promise and ends the wait.
    auto task = std::make_shared<std::packaged_task<void()>>(std::cref(work));
    std::future<void> done = task->get_future();
    Post([task = std::move(task)] { (*task)(); });
    try {
        done.get();
    } catch (const std::future_error&) {
        throw std::runtime_error("The app is shutting down.");
    }
}

void Dispatcher::Drain() {
    std::deque<std::function<void()>> batch;
    {
        const std::lock_guard lock(_mutex);
        batch.swap(_queue);
    }
    // Work posted meanwhile waits for the next Drain; after a Close the rest of the batch is
    // destroyed unrun.
    for (; !batch.empty() && !IsClosed(); batch.pop_front())
        Log::Guarded(batch.front());
}

void Dispatcher::WaitForWork(std::chrono::milliseconds timeout) {
    std::unique_lock lock(_mutex);
    _posted.wait_for(lock, timeout, [this] { return !_queue.empty(); });
}

void Dispatcher::SetWakeUp(std::function<void()> wake) {
    const std::lock_guard lock(_mutex);
    _wake = std::move(wake);
}

void Dispatcher::Close() {
    // Declared before the lock, so destroyed after it: destructors of captured objects may then
    // post without deadlock.
    std::deque<std::function<void()>> dropped;
    const std::lock_guard lock(_mutex);
    _closed = true;
    dropped.swap(_queue);
}

bool Dispatcher::IsClosed() const {
    const std::lock_guard lock(_mutex);
    return _closed;
}

} // namespace quorvane::platform
