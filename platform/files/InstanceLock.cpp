#include "platform/files/InstanceLock.h"

#include "platform/files/SystemCalls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace quorvane::platform {

namespace {

constexpr mode_t LockFileMode = 0600;

} // namespace

std::optional<InstanceLock> InstanceLock::TryTake(const std::filesystem::path& file) {
    Files::CreateFolder(file.parent_path());
    // Not inherited by the programs that the app starts, which would otherwise keep holding it after the app ends.
    InstanceLock lock(SystemCalls::Run(
        "open", file, [&] { return ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, LockFileMode); }));
    if (SystemCalls::Try("lock", file, [&] { return ::flock(lock._fd, LOCK_EX | LOCK_NB); }) == 0)
        return lock;
    if (errno == EWOULDBLOCK)
        return std::nullopt;
    SystemCalls::Fail("lock", file, errno);
}

InstanceLock::InstanceLock(InstanceLock&& other) noexcept : _fd(std::exchange(other._fd, -1)) {}

InstanceLock::~InstanceLock() {
    if (_fd >= 0)
        ::close(_fd);
}

} // namespace quorvane::platform
