// Work that one thread shares out for the thread that comes to wait for it to help with.
#pragma once

#include "core/image/Parallel.h"

#include <atomic>

namespace quorvane {

/// Lent to the work of one thread, the worker, which Help, called by one other thread while it waits for that work,
/// joins: each part runs on whichever of the two claims it first, so neither is ever woken for it, and the results are
/// the same whoever runs which. Work shares itself out in Bands parts, so that a waiter that comes late still finds
/// some; work shared out again from inside a part runs on that part's thread.
class WaitersHelp final : public Parallel {
public:
    static constexpr int Bands = 8;

    [[nodiscard]] int Width() const override { return Bands; }
    /// On the worker's thread.
    void Run(int parts, const std::function<void(int part)>& body) override;
    /// On the waiter's thread: runs what it can claim of the work shared out now, if any, and returns.
    void Help();

private:
    struct Batch;
    std::atomic<Batch*> _posted = nullptr;
    std::atomic<bool> _running = false;
};

} // namespace quorvane
