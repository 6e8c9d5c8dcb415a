// The threads that the host lends the core for work side by side: the core starts none of its own.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <utility>

namespace quorvane {

/// A bounded set of threads, owned by the host. Any thread may call it, a body it runs included.
class Parallel {
public:
    virtual ~Parallel() = default;

    /// How many bodies may run at once, the caller's thread among them; at least 1.
    [[nodiscard]] virtual int Width() const = 0;

    /// Calls `body(part)` once for every part from 0 to `parts` (excluded) and returns when all have returned. The
    /// first, part 0, runs on the calling thread; each other part runs on a lent thread or, where none is free, on the
    /// calling thread too. The first exception that a body throws is rethrown here once every part has ended.
    virtual void Run(int parts, const std::function<void(int part)>& body) = 0;
    /// Tells the threads that a sharing-out is expected at about `when`, so that they can be awake for it; nothing
    /// else changes. By default they are not told.
    virtual void ExpectWork(std::chrono::steady_clock::time_point when) { static_cast<void>(when); }
};

/// Lent threads with more work, `beside(part)` for parts from 0 to `besideParts` (excluded), that goes first in the
/// first sharing-out made on them: on the threads that wake first, while the caller, which starts its own part only
/// once it has woken the others and so last of all, takes the first part asked for, and the rest of those wait for
/// the threads that wake later. Only for work whose every part may run on a lent thread; Finish runs `beside` where no
/// sharing-out came.
class BesideFirstRun final : public Parallel {
public:
    BesideFirstRun(Parallel& threads, int besideParts, std::function<void(int part)> beside)
        : _threads(threads), _besideParts(besideParts), _beside(std::move(beside)) {}

    [[nodiscard]] int Width() const override { return _threads.Width(); }
    void Run(int parts, const std::function<void(int part)>& body) override {
        if (parts < 1 || _taken.exchange(true))
            return _threads.Run(parts, body);
        _threads.Run(parts + _besideParts, [&](int part) {
            if (part == 0 || part > _besideParts)
                body(part == 0 ? 0 : part - _besideParts);
            else
                _beside(part - 1);
        });
    }
    /// Runs `beside` on this thread, part after part, unless a sharing-out has run it.
    void Finish() {
        if (_taken.exchange(true))
            return;
        for (int part = 0; part < _besideParts; ++part)
            _beside(part);
    }

private:
    Parallel& _threads;
    const int _besideParts;
    std::function<void(int part)> _beside;
    std::atomic<bool> _taken = false;
};

/// Calls `body(part)` for every part from 0 to `parts` (excluded): side by side on `parallel`, or without one in turn
/// on this thread.
inline void RunParts(Parallel* parallel, int parts, const std::function<void(int part)>& body) {
    if (parallel)
        return parallel->Run(parts, body);
    for (int part = 0; part < parts; ++part)
        body(part);
}

/// How ParallelFor cuts its rows: bands of at least `MinRows` rows, up to `PerThread` bands a thread. Several a thread,
/// each to whichever thread is free first, keep every thread busy to the end where some start late, as threads woken
/// after a network do.
struct Banding {
    int MinRows = 1;
    int PerThread = 1;
};

/// Calls `body(from, to)` for bands of the rows from 0 to `rows` (excluded) that together cover each row once, side
/// by side on `parallel`, and returns when all are done. Without one, one band covers them all, on this thread.
inline void ParallelFor(Parallel* parallel, int rows, const std::function<void(int from, int to)>& body,
                        Banding banding = {}) {
    if (rows < 1)
        return;
    const int bands =
        parallel ? std::clamp(std::min(rows / banding.MinRows, banding.PerThread * parallel->Width()), 1, rows) : 1;
    if (bands == 1) {
        body(0, rows);
        return;
    }
    const auto bandStart = [&](int band) { return rows * band / bands; };
    parallel->Run(bands, [&](int band) { body(bandStart(band), bandStart(band + 1)); });
}

} // namespace quorvane
