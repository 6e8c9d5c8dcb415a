#include "platform/files/PendingFile.h"

#include "platform/files/SystemCalls.h"

#include <fcntl.h>

#include <cstdio>
#include <utility>

namespace quorvane::platform {

namespace fs = std::filesystem;
using SystemCalls::Descriptor;

namespace {

fs::path BehindLink(const fs::path& path) {
    std::error_code error;
    if (!fs::is_symlink(path, error))
        return path;
    const fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved;
}

} // namespace

PendingFile::PendingFile(const fs::path& target)
    : _target(BehindLink(target)), _path(_target.parent_path() / Files::TemporaryName()) {
    if (const auto old = SystemCalls::Status(_target))
        SystemCalls::RequireRegularFile(*old, "replace", _target);
    try {
        const Descriptor created(_path, O_WRONLY | O_CREAT | O_EXCL);
    } catch (const FileError& error) {
        // The user may get to read this, and does not know the temporary name.
        throw FileError("create", _target, error.code());
    }
}

PendingFile::PendingFile(PendingFile&& other) noexcept
    : _target(std::move(other._target)), _path(std::exchange(other._path, {})) {}

PendingFile::~PendingFile() {
    if (!_path.empty())
        Files::Discard(_path);
}

void PendingFile::Append(std::span<const std::uint8_t> bytes) {
    Descriptor(_path, O_WRONLY | O_APPEND).Write(bytes);
}

void PendingFile::Flush() {
    Descriptor(_path, O_WRONLY).Sync();
}

void PendingFile::StartFlush() {
    Descriptor(_path, O_WRONLY).StartSync();
}

void PendingFile::Commit() {
    Flush();
    if (const auto old = SystemCalls::Status(_target)) {
        const int result = SystemCalls::Try("set the permissions of", _target,
                                            [&] { return ::chmod(_path.c_str(), old->st_mode & ACCESSPERMS); });
        // Some file systems, those of memory cards among them, have no permissions to set.
        if (result < 0 && errno != EPERM && errno != ENOTSUP && errno != ENOSYS)
            SystemCalls::Fail("set the permissions of", _target, errno);
    }
    SystemCalls::Run("replace", _target, [&] { return std::rename(_path.c_str(), _target.c_str()); });
    Committed();
}

bool PendingFile::CommitIfAbsent(bool durable) {
    if (durable)
        Flush();
    const auto renameIfAbsent = [&] {
        return ::renameat2(AT_FDCWD, _path.c_str(), AT_FDCWD, _target.c_str(), RENAME_NOREPLACE);
    };
    if (SystemCalls::Try("create", _target, renameIfAbsent) == 0) {
        Committed(durable);
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS)
        SystemCalls::Fail("create", _target, errno);

    // This file system cannot test and rename in one step.
    if (Files::Exists(_target))
        return false;
    Commit();
    return true;
}

void PendingFile::Committed(bool durable) {
    _path.clear();
    if (durable)
        SystemCalls::SyncAfterRename(_target);
}

} // namespace quorvane::platform
