// The threads that the host lends the core for work side by side: the core starts none of its own.
#pragma once

#include <algorithm>
#include <functional>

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
};

/// Calls `body(part)` for every part from 0 to `parts` (excluded): side by side on `parallel`, or without one in turn
/// on this thread.
inline void RunParts(Parallel* parallel, int parts, const std::function<void(int part)>& body) {
    if (parallel)
        return parallel->Run(parts, body);
    for (int part = 0; part < parts; ++part)
        body(part);
}

/// Calls `body(from, to)` for bands of the rows from 0 to `rows` (excluded) that together cover each row once, side
/// by side on `parallel`, and returns when all are done. Without one, one band covers them all, on this thread.
inline void ParallelFor(Parallel* parallel, int rows, const std::function<void(int from, int to)>& body) {
    if (rows < 1)
        return;
    const int bands = parallel ? std::clamp(parallel->Width(), 1, rows) : 1;
    if (bands == 1) {
        body(0, rows);
        return;
    }
    const auto bandStart = [&](int band) { return rows * band / bands; };
    parallel->Run(bands, [&](int band) { body(bandStart(band), bandStart(band + 1)); });
}

} // namespace quorvane
