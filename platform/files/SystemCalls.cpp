/*
 * Turns system calls into results or FileErrors for files reached through a Place. Each step that
 * goes through Try or Run asks first for a test's fault and is repeated when a signal interrupts
 * it; Run throws on failure, while Try leaves `errno` for the caller to sort the harmless cases
 * from the rest. A Descriptor owns one open file from its constructor to its destructor.
 */
#include "platform/files/SystemCalls.h"

#include "platform/system/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <mutex>

namespace quorvane::platform {

namespace {

namespace fs = std::filesystem;

/// Narrowed by the user's umask.
constexpr mode_t NewFileMode = 0666;

std::mutex faultMutex;
std::function<int(std::string_view, const fs::path&)> injectedFault;

} // namespace

void Files::InjectFaults(std::function<int(std::string_view, const std::filesystem::path&)> fault) {
    const std::scoped_lock lock(faultMutex);
    injectedFault = std::move(fault);
}

namespace SystemCalls {

int InjectedFault(std::string_view operation, const std::filesystem::path& path) {
    const std::scoped_lock lock(faultMutex);
    // The function runs with the mutex held, so it must not itself reach a step that asks for
    // faults: that would lock the mutex twice. An empty function means no faults.
    return injectedFault ? injectedFault(operation, path) : 0;
}

void Fail(std::string_view operation, const std::filesystem::path& path, int error) {
    throw FileError(operation, path, {error, std::generic_category()});
}

namespace {

/// None when nothing is there.
std::optional<struct stat> Examined(const fs::path& path, bool followLink) {
    struct stat status = {};
    const auto examine = [&](const Place& place) {
        return ::fstatat(place.Folder(), place.Name(), &status, followLink ? 0 : AT_SYMLINK_NOFOLLOW);
    };
    if (Try("examine", path, [&] { return At(path, examine); }) == 0)
        return status;
    // ENOTDIR counts as absence too: "a/b" cannot exist when "a" is a plain file. Other errors,
    // such as ELOOP for a link on the way below the confining folder, are thrown.
    if (errno != ENOENT && errno != ENOTDIR)
        Fail("examine", path, errno);
    return std::nullopt;
}

} // namespace

std::optional<struct stat> Status(const std::filesystem::path& path) {
    return Examined(path, true);
}

std::optional<struct stat> LinkStatus(const std::filesystem::path& path) {
    return Examined(path, false);
}

void RequireRegularFile(const struct stat& status, std::string_view operation, const std::filesystem::path& path) {
    if (!S_ISREG(status.st_mode))
        Fail(operation, path, S_ISDIR(status.st_mode) ? EISDIR : EINVAL);
}

void SyncAfterRename(const std::filesystem::path& renamed) {
    try {
        // A bare name such as "a.txt" has an empty parent path, so the working folder is synced
        // instead.
        Files::SyncFolder(renamed.has_parent_path() ? renamed.parent_path() : ".");
    } catch (const FileError& error) {
        Log::Warning(std::string("[Files] ") + error.what());
    }
}

// Without O_NONBLOCK, opening a named pipe would wait for its other end.
Descriptor::Descriptor(std::filesystem::path path, int flags)
    : _path(std::move(path)), _fd(Run("open", _path, [&] {
          // `_path` is declared before `_fd` and so is ready here. A failed open throws, which
          // leaves no object and so no invalid descriptor to close. The mode matters only when
          // `flags` has O_CREAT.
          return At(_path, [&](const Place& place) {
              return ::openat(place.Folder(), place.Name(), flags | O_CLOEXEC | O_NONBLOCK | place.NoFollow(),
                              NewFileMode);
          });
      })) {}

Descriptor::~Descriptor() {
    ::close(_fd);
}

struct stat Descriptor::Status() const {
    struct stat status = {};
    Run("examine", _path, [&] { return ::fstat(_fd, &status); });
    return status;
}

// One read may give less than was asked for, so only a count of 0 ends the file. With a buffer of
// 10 and a file of 6 read as 4 and 2, the next read gives 0 and the first 6 bytes are returned.
std::span<std::uint8_t> Descriptor::Read(std::span<std::uint8_t> buffer) {
    size_t filled = 0;
    while (filled < buffer.size()) {
        const ssize_t count = Run("read", _path, [&] { return ::read(_fd, &buffer[filled], buffer.size() - filled); });
        if (count == 0)
            break;
        filled += count;
    }
    return buffer.first(filled);
}

// A write may take only a part: when 4 of 10 bytes are taken, the loop goes on with the remaining
// 6.
void Descriptor::Write(std::span<const std::uint8_t> bytes) {
    while (!bytes.empty())
        bytes = bytes.subspan(Run("write", _path, [&] { return ::write(_fd, bytes.data(), bytes.size()); }));
}

void Descriptor::SetPermissions(mode_t mode) {
    // Some file systems, those of memory cards among them, have no permissions to set.
    if (Try("set the permissions of", _path, [&] { return ::fchmod(_fd, mode); }) < 0 && errno != EPERM &&
        errno != ENOTSUP && errno != ENOSYS)
        Fail("set the permissions of", _path, errno);
}

void Descriptor::Sync() {
    // EINVAL comes from a file system that has nothing to flush.
    if (Try("flush", _path, [&] { return ::fsync(_fd); }) < 0 && errno != EINVAL)
        Fail("flush", _path, errno);
}

// The lock belongs to this opening of the file, so closing another Descriptor on the same path
// does not release it.
bool Descriptor::Hold() {
    return ::flock(_fd, LOCK_EX | LOCK_NB) == 0 || errno != EWOULDBLOCK;
}

// A length of 0 means up to the end of the file. The file's metadata is not written, so this does
// not replace Sync.
void Descriptor::StartSync() {
    // Nothing is owed to the caller, who waits with Sync where it matters, so a refusal is no error.
    static_cast<void>(::sync_file_range(_fd, 0, 0, SYNC_FILE_RANGE_WRITE));
}

} // namespace SystemCalls

} // namespace quorvane::platform
