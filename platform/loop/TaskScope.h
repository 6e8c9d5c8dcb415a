// The owner of routines that nobody awaits.
#pragma once

#include "platform/loop/Task.h"
#include "platform/system/Log.h"

#include <vector>

namespace quorvane::platform {

/// Keeps routines alive until they end and logs an error that leaves one. Destroying the scope unwinds those that
/// still wait, so declare it after everything they use.
class TaskScope {
public:
    template <class T>
    void Start(Task<T> task) {
        std::erase_if(_running, [](const Task<>& running) { return running.IsDone(); });
        _running.push_back(LogFailure(std::move(task)));
    }

private:
    template <class T>
    static Task<> LogFailure(Task<T> task) {
        try {
            // A local, unlike a parameter, is released as soon as the routine ends.
            Task<T> running = std::move(task);
            co_await running;
        } catch (...) {
            Log::Unhandled(std::current_exception());
        }
    }

    std::vector<Task<>> _running;
};

} // namespace quorvane::platform
