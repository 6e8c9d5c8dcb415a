// The app's one bounded set of threads: the workers' jobs, and the work that the core and this layer share out.
#pragma once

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

private:
    /// With the lock held: whether a thread could be started for a job that no waiting thread takes.
    bool AddThread();
    /// Queues `job` for up to `count` threads that are free now or can be started now.
    void StartHelpers(int count, const std::function<void()>& job);
    void Serve();

    const int _size;
    std::mutex _mutex;
    std::condition_variable _queued;
    std::deque<std::function<void()>> _jobs;
    std::vector<std::thread> _threads;
    int _waiting = 0;
    bool _stopped = false;
    std::stop_source _stopping;
};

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
