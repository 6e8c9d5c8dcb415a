// The worker pool's threads, lent to the analysis core, which starts none of its own.
#pragma once

#include "core/image/Parallel.h"
#include "platform/loop/WorkerPool.h"

namespace quorvane {

/// Borrows `pool`, which must outlive it.
class LentThreads final : public Parallel {
public:
    explicit LentThreads(platform::WorkerPool& pool) : _pool(pool) {}

    [[nodiscard]] int Width() const override { return _pool.Width(); }
    void Run(int parts, const std::function<void(int part)>& body) override { _pool.Run(parts, body); }
    void ExpectWork(std::chrono::steady_clock::time_point when) override { _pool.ExpectWork(when); }

private:
    platform::WorkerPool& _pool;
};

} // namespace quorvane
