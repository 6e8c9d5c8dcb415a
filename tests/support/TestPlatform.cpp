#include "tests/support/TestPlatform.h"

#include <chrono>
#include <stdexcept>

namespace quorvane::test {

using namespace platform;
using namespace std::chrono_literals;

TestPlatform::TestPlatform(PlatformKind kind) {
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
    _loop.reset();
    Log::Redirect(nullptr);
}

void TestPlatform::Step(double seconds) {
    _now += seconds;
    _loop->Step();
}

void TestPlatform::StepUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5min;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("What the test waits for did not happen.");
        FrameLoop::MainDispatcher()->WaitForWork(1ms);
        Step();
    }
}

void TestPlatform::Restart() {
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
