/*
 * Runs the app's frame loop on a clock that moves only when a test steps it, with device folders
 * below the test's own and the log kept in memory. Restart replaces the loop and sets the clock
 * back, while the folders and the log stay.
 */
#include "tests/support/TestPlatform.h"

#include <chrono>
#include <condition_variable>
#include <stdexcept>

namespace quorvane::test {

using namespace platform;
using namespace std::chrono_literals;

TestPlatform::TestPlatform(PlatformKind kind) {
    // Assigns a fresh Device to the global one, so that no setting of an earlier test carries
    // over.
    Device& device = Device::Current() = Device();
    device.Kind = kind;
    device.DataDir = Dir() / "data";
    device.ConfigDir = Dir() / "config";
    device.PicturesDir = Dir() / "Pictures";
    device.VideosDir = Dir() / "Videos";
    Log::Redirect([this](Log::Level level, std::string_view line) {
        const std::lock_guard lock(_logMutex);
        _log.emplace_back(level, line);
    });
    Restart();
}

TestPlatform::~TestPlatform() {
    // The loop goes first, while the log sink, which uses this object's members, is still in place
    // for anything logged as it ends.
    _loop.reset();
    Log::Redirect(nullptr);
}

void TestPlatform::Step(double seconds) {
    _now += seconds;
    _loop->Step();
}

void TestPlatform::StepUntil(const std::function<bool()>& done) {
    // Measured in real time, because the test's own clock moves on with each step however long the
    // work takes.
    const auto deadline = std::chrono::steady_clock::now() + 5min;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("What the test waits for did not happen.");
        FrameLoop::MainDispatcher()->WaitForWork(1ms);
        Step();
    }
}

struct TestPlatform::HeldWorkers::Hold {
    std::mutex Mutex;
    std::condition_variable_any Released;
    bool Over = false;
};

TestPlatform::HeldWorkers::HeldWorkers(WorkerPool& pool) : _hold(std::make_shared<Hold>()) {
    // The pool takes its jobs in turn: a job started after these waits until each has a thread, and each keeps its
    // thread until the hold ends, or until the pool stops, as a restart of the app stops it.
    for (int thread = 0; thread < pool.Width(); ++thread) {
        // Each job shares ownership of the hold, which therefore outlives this object until the
        // last job has woken and let go of the mutex.
        pool.Start([hold = _hold, stopping = pool.StopToken()] {
            std::unique_lock lock(hold->Mutex);
            hold->Released.wait(lock, stopping, [&] { return hold->Over; });
        });
    }
}

TestPlatform::HeldWorkers::~HeldWorkers() {
    const std::scoped_lock lock(_hold->Mutex);
    // Changed under the mutex, so that no job can check the flag, miss the notification and then
    // sleep on.
    _hold->Over = true;
    _hold->Released.notify_all();
}

void TestPlatform::Restart() {
    // Reset before the new loop is made, so that it never reads the old time.
    _now = 0;
    _loop.emplace([this] { return _now; });
}

std::vector<std::string> TestPlatform::Logged(Log::Level level) const {
    const std::lock_guard lock(_logMutex);
    std::vector<std::string> lines;
    for (const auto& [lineLevel, line] : _log) {
        if (lineLevel == level)
            lines.push_back(line);
    }
    return lines;
}

} // namespace quorvane::test
