// Work that one thread shares out for the thread that comes to wait for it, and for free threads of the pool, to
// help with.
#pragma once

#include "core/image/Parallel.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace quorvane {

namespace platform {
class WorkerPool;
}

/// Lent to the work of one thread, the worker, which Help, called by one other thread while it waits for that work,
/// joins, as do up to `poolHelpers` threads of `pool` that are free when the work is shared out: each part runs on
/// whichever thread claims it first, so no thread is ever waited for to wake, and the results are the same whoever
/// runs which. Work shares itself out in Bands parts, so that a thread that comes late still finds some; work shared
/// out again from inside a part runs on that part's thread.
class WaitersHelp final : public Parallel {
public:
    static constexpr int Bands = 8;

    explicit WaitersHelp(platform::WorkerPool* pool = nullptr, int poolHelpers = 0)
        : _pool(pool), _poolHelpers(pool ? poolHelpers : 0) {}

    [[nodiscard]] int Width() const override { return Bands; }
    /// On the worker's thread.
    void Run(int parts, const std::function<void(int part)>& body) override;
    /// On the waiter's thread: runs what it can claim of the work shared out now, if any, and returns.
    void Help();

private:
    struct Batch;
    platform::WorkerPool* const _pool;
    const int _poolHelpers;
    std::mutex _postMutex;
    std::shared_ptr<Batch> _posted;
    std::atomic<bool> _running = false;
};

} // namespace quorvane
