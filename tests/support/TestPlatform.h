// A whole platform for one test: temporary folders, a stepped clock, a recorded log and a stand-in desktop.
#pragma once

#include "platform/loop/FrameLoop.h"
#include "platform/system/Device.h"
#include "tests/support/FakeSystem.h"

#include <QTemporaryDir>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace quorvane::test {

class TestPlatform {
public:
    static constexpr double FrameSeconds = 1.0 / 60;

    explicit TestPlatform(platform::PlatformKind kind = platform::PlatformKind::Linux);
    ~TestPlatform();

    /// A folder of the test's own; the device's data, configuration, pictures and videos folders lie in it.
    [[nodiscard]] std::filesystem::path Dir() const { return _dir.path().toStdString(); }

    /// Moves the clock on and runs one frame.
    void Step(double seconds = FrameSeconds);
    /// Runs frames until `done`; throws when that takes minutes.
    void StepUntil(const std::function<bool()>& done);

    template <class T>
    T Await(platform::Task<T> task) {
        StepUntil([&] { return task.IsDone(); });
        return task.Result();
    }

    /// Keeps every thread of the workers busy for as long as it lives: a job started meanwhile waits for its end, and
    /// work shared out runs on its caller. Work that needs a worker to go on cannot then end, however soon its workers
    /// would have been done, while the test presses or taps at its stage.
    class HeldWorkers {
    public:
        explicit HeldWorkers(platform::WorkerPool& pool);
        ~HeldWorkers();
        HeldWorkers(const HeldWorkers&) = delete;
        HeldWorkers& operator=(const HeldWorkers&) = delete;

    private:
        struct Hold;
        std::shared_ptr<Hold> _hold;
    };
    [[nodiscard]] HeldWorkers HoldWorkers() { return HeldWorkers(_loop->Workers()); }

    /// Ends the frame loop and starts a new one over the same folders, as the next run of the app would.
    void Restart();

    /// The lines logged at this level so far.
    [[nodiscard]] std::vector<std::string> Logged(platform::Log::Level level) const;
    [[nodiscard]] std::vector<std::string> Warnings() const { return Logged(platform::Log::Level::Warning); }
    [[nodiscard]] std::vector<std::string> Errors() const { return Logged(platform::Log::Level::Error); }

    FakeSystem System;

private:
    QTemporaryDir _dir;
    mutable std::mutex _logMutex;
    std::vector<std::pair<platform::Log::Level, std::string>> _log;
    double _now = 0;
    std::optional<platform::FrameLoop> _loop;
};

} // namespace quorvane::test
