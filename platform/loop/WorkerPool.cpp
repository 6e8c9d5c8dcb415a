#include "platform/loop/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <exception>
#include <memory>
#include <system_error>

#include <sched.h>

namespace quorvane::platform {

int WorkerPool::SizeForMachine() {
    // The cores that this program may run on, which a container or a pinned start makes fewer than the machine's:
    // more threads than those only take turns, and keep the networks' thread waiting for its own turn.
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int cores = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0
                          ? CPU_COUNT(&allowed)
                          : static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, MaxThreads);
}

WorkerPool::WorkerPool(int size) : _size(std::max(size, 1)), _waitsAwake(_size >= AwakeFromCores) {}

WorkerPool::~WorkerPool() {
    Stop();
}

bool WorkerPool::AddThread() {
    if (static_cast<int>(_threads.size()) >= _size)
        return false;
    try {
        _threads.emplace_back([this] { Serve(); });
        return true;
    } catch (const std::system_error&) {
        return false;
    }
}

void WorkerPool::Start(std::function<void()> job) {
    const std::scoped_lock lock(_mutex);
    if (_stopped)
        return;
    _jobs.push_back(std::move(job));
    Queued();
    if (_waiting >= static_cast<int>(_jobs.size()) || !AddThread())
        _queued.notify_one();
}

bool WorkerPool::TryStart(std::function<void()> job) {
    const std::scoped_lock lock(_mutex);
    if (_stopped || (_waiting <= static_cast<int>(_jobs.size()) && !AddThread()))
        return false;
    _jobs.push_back(std::move(job));
    Queued();
    _queued.notify_one();
    return true;
}

void WorkerPool::StartHelpers(int count, const std::function<void()>& job) {
    int queued = 0;
    int woken = 0;
    int asleep = 0;
    {
        const std::scoped_lock lock(_mutex);
        for (; queued < count && !_stopped; ++queued) {
            if (_waiting > static_cast<int>(_jobs.size()))
                ++woken;
            else if (!AddThread())
                break;
            _jobs.push_back(job);
        }
        Queued();
        // Those that look take the first jobs without being woken.
        asleep = _waiting - _looking;
        woken = std::clamp(static_cast<int>(_jobs.size()) - _looking, 0, woken);
    }
    // Waking a thread that slept through a network costs the waker about as long as the band it is woken for, and
    // one call wakes every sleeping thread for little more than one: a sharing-out that wants most of them wakes them
    // all at once, and those that find no job sleep again. Woken after the lock is let go, they do not wait for it.
    if (woken > 1 && 2 * woken > asleep) {
        _queued.notify_all();
    } else {
        for (int thread = 0; thread < woken; ++thread)
            _queued.notify_one();
    }
}

void WorkerPool::Stop() {
    _stopping.request_stop();
    std::vector<std::thread> threads;
    {
        const std::scoped_lock lock(_mutex);
        _stopped = true;
        _jobs.clear();
        Queued();
        threads = std::move(_threads);
    }
    _queued.notify_all();
    for (std::thread& thread : threads)
        thread.join();
}

void WorkerPool::ExpectWork(Clock::time_point when) {
    if (!_waitsAwake)
        return;
    bool wake = false;
    {
        const std::scoped_lock lock(_mutex);
        if (_stopped)
            return;
        _expected = when;
        ++_expectations;
        _asleep = 0;
        // One sleeping thread is woken, which wakes the others: each then sleeps until its own timer wakes it.
        wake = !_relay && _waiting > _looking;
        _relay = _relay || wake;
    }
    if (wake)
        _queued.notify_one();
}

bool WorkerPool::AllAsleep() const {
    const std::scoped_lock lock(_mutex);
    // Threads are started as work needs them, so that a pool may have fewer than its size, or, where a helper that
    // has just ended its part is not yet free again, more than a sharing-out asked for.
    return _asleep == static_cast<int>(_threads.size());
}

void WorkerPool::Serve() {
    std::unique_lock lock(_mutex);
    for (;;) {
        AwaitJob(lock);
        if (_stopped)
            return;
        std::function<void()> job = std::move(_jobs.front());
        _jobs.pop_front();
        Queued();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
    }
}

void WorkerPool::AwaitJob(std::unique_lock<std::mutex>& lock) {
    ++_waiting;
    const auto ready = [this] { return _stopped || !_jobs.empty(); };
    while (!ready()) {
        const unsigned expectations = _expectations;
        const auto told = [&] { return ready() || _expectations != expectations; };
        const Clock::time_point now = Clock::now();
        if (_relay) {
            _relay = false;
            lock.unlock();
            _queued.notify_all();
            lock.lock();
        } else if (now >= _expected - WakeLead && now < _expected + LookAfter) {
            Look(lock, _expected + LookAfter);
        } else {
            // Told of a new time, a thread is no longer counted as asleep.
            ++_asleep;
            if (now < _expected)
                _queued.wait_until(lock, _expected - WakeLead, told);
            else
                _queued.wait(lock, told);
            if (_expectations == expectations)
                --_asleep;
        }
    }
    --_waiting;
}

void WorkerPool::Look(std::unique_lock<std::mutex>& lock, Clock::time_point until) {
    ++_looking;
    lock.unlock();
    SpinUntil([this] { return _queuedJobs.load(std::memory_order_acquire) != 0 || _stopping.stop_requested(); }, until);
    // Never asleep on the lock, which would need waking again.
    while (!lock.try_lock())
        PauseSpinning();
    --_looking;
}

namespace {

/// Waits a little for `done` to reach `parts` without sleeping: the helpers often end soon after the caller, and being
/// woken from a sleep costs the caller longer than that wait.
void AwaitBriefly(const std::atomic<int>& done, int parts) {
    constexpr auto Longest = std::chrono::microseconds(100);
    SpinUntil([&] { return done.load(std::memory_order_acquire) == parts; },
              std::chrono::steady_clock::now() + Longest);
}

} // namespace

void WorkerPool::Run(int parts, const std::function<void(int part)>& body) {
    // What a helper that starts late still touches; the body only once it has claimed a part, which the caller then
    // waits for.
    struct Shared {
        const std::function<void(int)>* Body;
        int Parts;
        std::atomic<int> Next = 1;
        std::mutex Mutex;
        std::condition_variable Ended;
        std::atomic<int> Done = 0;
        std::exception_ptr Error;

        void Do(int part) {
            std::exception_ptr error;
            try {
                (*Body)(part);
            } catch (...) {
                error = std::current_exception();
            }
            const std::scoped_lock lock(Mutex);
            if (error && !Error)
                Error = error;
            if (Done.fetch_add(1, std::memory_order_acq_rel) + 1 == Parts)
                Ended.notify_all();
        }
        void DoTheRest() {
            for (int part; (part = Next++) < Parts;)
                Do(part);
        }
    };
    if (parts < 1)
        return;
    const auto shared = std::make_shared<Shared>();
    shared->Body = &body;
    shared->Parts = parts;
    StartHelpers(std::min(parts, _size) - 1, [shared] { shared->DoTheRest(); });
    shared->Do(0);
    shared->DoTheRest();
    if (_waitsAwake)
        AwaitBriefly(shared->Done, parts);
    std::unique_lock lock(shared->Mutex);
    shared->Ended.wait(lock, [&] { return shared->Done.load(std::memory_order_acquire) == parts; });
    if (shared->Error)
        std::rethrow_exception(shared->Error);
}

} // namespace quorvane::platform
