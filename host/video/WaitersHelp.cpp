#include "host/video/WaitersHelp.h"

#include "platform/loop/WorkerPool.h"

#include <chrono>
#include <exception>
#include <utility>

namespace quorvane {

namespace {

/// Longer than a part of the largest work shared out here, a band of a followed window's cut, takes on its own core.
constexpr auto AwakeForParts = std::chrono::milliseconds(1);

} // namespace

/// One Run's parts. A thread that takes it after its last part was claimed touches only its counter, so it lives as
/// long as any thread holds it, but its body only until Run returns.
struct WaitersHelp::Batch {
    const std::function<void(int)>* Body = nullptr;
    int Parts = 0;
    std::atomic<int> Next = 0;
    std::atomic<int> Done = 0;
    std::mutex Mutex;
    /// The first error, read only once every part is done.
    std::exception_ptr Error;

    /// Claims and runs parts until none is left.
    void RunParts() {
        for (int part; (part = Next++) < Parts;) {
            try {
                (*Body)(part);
            } catch (...) {
                const std::scoped_lock lock(Mutex);
                if (!Error)
                    Error = std::current_exception();
            }
            if (Done.fetch_add(1, std::memory_order_acq_rel) + 1 == Parts)
                Done.notify_all();
        }
    }
};

void WaitersHelp::Run(int parts, const std::function<void(int part)>& body) {
    // Work shared out again from inside a part, on any thread, is that part's alone.
    if (parts < 2 || _running.exchange(true)) {
        for (int part = 0; part < parts; ++part)
            body(part);
        return;
    }
    const auto batch = std::make_shared<Batch>();
    batch->Body = &body;
    batch->Parts = parts;
    {
        const std::scoped_lock lock(_postMutex);
        _posted = batch;
    }
    for (int helper = 0; helper < _poolHelpers; ++helper)
        if (!_pool->TryStart([batch] { batch->RunParts(); }))
            break;
    batch->RunParts();
    {
        const std::scoped_lock lock(_postMutex);
        _posted.reset();
    }
    // The parts that others claimed are waited for awake, for longer than a part takes: each is a small share of work
    // already under way, and being woken would cost more. A part still running after that has lost its thread's core,
    // and is waited for asleep, so that this thread does not keep a core from it.
    platform::SpinUntil([&] { return batch->Done.load(std::memory_order_acquire) == parts; },
                        std::chrono::steady_clock::now() + AwakeForParts);
    for (int done; (done = batch->Done.load(std::memory_order_acquire)) != parts;)
        batch->Done.wait(done, std::memory_order_acquire);
    _running.store(false, std::memory_order_release);
    const std::scoped_lock lock(batch->Mutex);
    if (batch->Error)
        std::rethrow_exception(batch->Error);
}

void WaitersHelp::Help() {
    std::shared_ptr<Batch> batch;
    {
        const std::scoped_lock lock(_postMutex);
        batch = _posted;
    }
    if (batch)
        batch->RunParts();
}

} // namespace quorvane
