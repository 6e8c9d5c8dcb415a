// The lock by which one program at a time owns the user's data folder.
#pragma once

#include <filesystem>
#include <optional>

namespace quorvane::platform {

/// Held for as long as the object lives. The kernel releases it when the process ends, however it ends, so a killed
/// program never leaves a stale lock behind; nothing is written into the file.
class InstanceLock {
public:
    /// Takes the lock on `file`, which is made with its folders when missing. None when another process holds it.
    /// Throws a FileError when the file cannot be opened.
    [[nodiscard]] static std::optional<InstanceLock> TryTake(const std::filesystem::path& file);

    InstanceLock(InstanceLock&& other) noexcept;
    InstanceLock& operator=(InstanceLock&&) = delete;
    ~InstanceLock();

private:
    explicit InstanceLock(int fd) : _fd(fd) {}

    int _fd;
};

} // namespace quorvane::platform
