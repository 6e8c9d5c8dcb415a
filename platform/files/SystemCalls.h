// The one gate through which the file services reach the disk. Private to platform/files.
#pragma once

#include "platform/files/Files.h"

#include <sys/stat.h>

#include <cerrno>
#include <optional>

namespace quorvane::platform::SystemCalls {

/// The `errno` value with which a test wants this step to fail, or 0.
int InjectedFault(std::string_view operation, const std::filesystem::path& path);

[[noreturn]] void Fail(std::string_view operation, const std::filesystem::path& path, int error);

/// Makes a call that answers -1 and sets `errno` on failure, again when a signal interrupts it.
template <class Call>
[[nodiscard]] auto Try(std::string_view operation, const std::filesystem::path& path, Call call) -> decltype(call()) {
    if (const int fault = InjectedFault(operation, path)) {
        errno = fault;
        return -1;
    }
    auto result = call();
    while (result < 0 && errno == EINTR)
        result = call();
    return result;
}

/// Like Try, but a failure is a FileError.
template <class Call>
auto Run(std::string_view operation, const std::filesystem::path& path, Call call) {
    const auto result = Try(operation, path, call);
    if (result < 0)
        Fail(operation, path, errno);
    return result;
}

/// Follows symbolic links. None when nothing is there.
[[nodiscard]] std::optional<struct stat> Status(const std::filesystem::path& path);
/// Of a symbolic link itself. None when nothing is there.
[[nodiscard]] std::optional<struct stat> LinkStatus(const std::filesystem::path& path);
void RequireRegularFile(const struct stat& status, std::string_view operation, const std::filesystem::path& path);

/// Makes a rename durable. The file is in place whatever happens here, so a failure is only logged.
void SyncAfterRename(const std::filesystem::path& renamed);

class Descriptor {
public:
    Descriptor(std::filesystem::path path, int flags);
    ~Descriptor();
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;

    [[nodiscard]] struct stat Status() const;
    /// Fills the buffer unless the file ends first, and answers the part that it filled.
    std::span<std::uint8_t> Read(std::span<std::uint8_t> buffer);
    void Write(std::span<const std::uint8_t> bytes);
    void Sync();
    /// Starts writing the file's content to disk and returns without waiting for it. Only a hint: it cannot fail.
    void StartSync();

private:
    std::filesystem::path _path;
    int _fd;
};

} // namespace quorvane::platform::SystemCalls
