// The app's one bounded set of threads: the workers' jobs, and the work that the core and this layer share out.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

namespace quorvane::platform {

/// Threads are started when work needs them, up to the size, and then wait for more. A thread that the system cannot
/// start is done without: queued jobs wait for one that runs, and shared-out work runs on its caller. Every member may
/// be called from any thread, a job of this pool's included, but Stop and the destructor not from a job.
class WorkerPool {
public:
    /// The cores that the program may run on, at most MaxThreads. Saving a photo encodes three pictures at once, each
    /// in pieces, and a photo's analysis holds a worker meanwhile: with ten threads the import took a fifth longer than
    /// with fifteen.
    static int SizeForMachine();
    static constexpr int MaxThreads = 16;

    explicit WorkerPool(int size = SizeForMachine());
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    /// Queues `job`, which must not throw, to run when a thread is free. Dropped once stopped.
    void Start(std::function<void()> job);
    /// Runs `job`, which must not throw, on a thread that is free now or can be started now; false, with the job
    /// dropped, where there is none or the pool has stopped.
    [[nodiscard]] bool TryStart(std::function<void()> job);
    /// Drops the queued jobs, waits for those that run and accepts no more.
    void Stop();
    /// Stopped once Stop begins: a long job that waits for something else should wait for this too, and end.
    [[nodiscard]] std::stop_token StopToken() const { return _stopping.get_token(); }

    /// How many bodies Run may run at once, the caller's thread among them.
    [[nodiscard]] int Width() const { return _size; }
    /// Calls `body(part)` once for every part from 0 to `parts` (excluded) and returns when all have returned. The
    /// first, part 0, runs on the calling thread; each other part runs on a free thread of the pool or, where none is
    /// free, on the calling thread too, so that work shared out from the pool's own threads always ends. The first
    /// exception that a body throws is rethrown here once every part has ended.
    void Run(int parts, const std::function<void(int part)>& body);
    /// Tells the threads that are free that work will be shared out at about `when`. Each then wakes by its own timer
    /// shortly before that and looks for the work for a little while without sleeping, so that Run, which comes
    /// meanwhile, need not wake them; if none comes they sleep again. A thread woken after a network starts late, and
    /// waking many costs the waker about as long as the work is.
    void ExpectWork(std::chrono::steady_clock::time_point when);

    /// How long before the time that ExpectWork gives the threads wake, and how long after it they still look.
    static constexpr std::chrono::microseconds WakeLead{150};
    static constexpr std::chrono::microseconds LookAfter{300};
    /// The fewest threads, one a core, with which the pool's threads and those that wait for them wait awake for a
    /// while before they sleep. A pool of one lends its thread to no sharing-out, and on the one core a thread that
    /// spins there only keeps the one it waits for, the networks' thread or a finish, from running: a photo analysed
    /// after a video import, which had started that thread, took a sixteenth longer.
    static constexpr int AwakeFromCores = 2;
    /// Whether threads wait awake here, decided by the size: where not, ExpectWork does nothing and Run's caller sleeps
    /// at once until its helpers end.
    [[nodiscard]] bool WaitsAwake() const { return _waitsAwake; }
    /// Whether every thread of the pool sleeps, each since it was last told of work.
    [[nodiscard]] bool AllAsleep() const;

private:
    using Clock = std::chrono::steady_clock;
    /// With the lock held: whether a thread could be started for a job that no waiting thread takes.
    bool AddThread();
    /// Queues `job` for up to `count` threads that are free now or can be started now.
    void StartHelpers(int count, const std::function<void()>& job);
    void Serve();
    /// With the lock held: waits until a job is queued or the pool stops, sleeping or looking as ExpectWork asks.
    void AwaitJob(std::unique_lock<std::mutex>& lock);
    /// With the lock held, which it lets go meanwhile: looks for a job without sleeping until `until`.
    void Look(std::unique_lock<std::mutex>& lock, Clock::time_point until);
    /// With the lock held, after the jobs changed.
    void Queued() { _queuedJobs.store(static_cast<int>(_jobs.size()), std::memory_order_release); }

    const int _size;
    const bool _waitsAwake;
    mutable std::mutex _mutex;
    std::condition_variable _queued;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    /// Threads free for a job, and those of them that look for one without sleeping.
    int _waiting = 0;
    int _looking = 0;
    int _asleep = 0;
    std::atomic<int> _queuedJobs = 0;
    /// Work expected at this time, told so many times; a free thread that a new time wakes wakes the others.
    Clock::time_point _expected{};
    unsigned _expectations = 0;
    bool _relay = false;
    bool _stopped = false;
    std::stop_source _stopping;
};

/// A moment's pause of a thread that waits for other threads without sleeping, which leaves their core to them
/// meanwhile where two threads share one.
inline void PauseSpinning() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

/// Waits without sleeping until `done()` holds or `until` has passed; the clock, which costs more to read than a
/// pause, is read only now and then.
template <class Done>
void SpinUntil(Done done, std::chrono::steady_clock::time_point until) {
    for (int tries = 1; !done(); ++tries) {
        if (tries % 64 == 0 && std::chrono::steady_clock::now() >= until)
            return;
        PauseSpinning();
    }
}

/// Run on `pool`, or, without one, every part in turn on this thread.
inline void RunParts(WorkerPool* pool, int parts, const std::function<void(int part)>& body) {
    if (pool) {
        pool->Run(parts, body);
    } else {
        for (int part = 0; part < parts; ++part)
            body(part);
    }
}

} // namespace quorvane::platform
