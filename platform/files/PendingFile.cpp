/*
 * Fills a file with a temporary name in the target's folder and renames it over the target, which
 * one file system can do in a single step. The private constructor creates and locks the file;
 * appending and flushing then open it anew by its path. A commit flushes, renames and clears
 * `_path`, and a `_path` still set is what makes the destructor discard the file.
 */
#include "platform/files/PendingFile.h"

#include "platform/files/SystemCalls.h"

#include <fcntl.h>
#include <fmt/format.h>

#include <utility>

namespace quorvane::platform {

namespace fs = std::filesystem;
using SystemCalls::Descriptor;

namespace {

/// Where the app keeps its own files, a link is replaced, never followed.
fs::path BehindLink(const fs::path& path) {
    std::error_code error;
    if (SystemCalls::IsConfined(path) || !fs::is_symlink(path, error))
        return path;
    // A link to something that is gone cannot be resolved, so the link's own path is kept and the
    // commit replaces the link.
    const fs::path resolved = fs::canonical(path, error);
    return error ? path : resolved;
}

/// The file that a PendingFile for `target` will replace.
fs::path Replaceable(const fs::path& target) {
    fs::path replaced = BehindLink(target);
    if (const auto old = SystemCalls::Status(replaced))
        SystemCalls::RequireRegularFile(*old, "replace", replaced);
    return replaced;
}

// The number goes before the last extension only: "a.tar.gz" with 2 becomes "a.tar_2.gz".
fs::path Numbered(const fs::path& path, int number) {
    if (number == 1)
        return path;
    return path.parent_path() / fmt::format("{}_{}{}", path.stem().string(), number, path.extension().string());
}

} // namespace

PendingFile::PendingFile(fs::path target, Beside)
    : _target(std::move(target)), _path(_target.parent_path() / Files::TemporaryName()) {
    AsTarget([&] {
        // O_EXCL fails on a name already in use, so an existing file is not overwritten.
        _held = std::make_unique<Descriptor>(_path, O_WRONLY | O_CREAT | O_EXCL);
        _held->Hold();
    });
}

PendingFile PendingFile::UnderFreeName(const fs::path& wanted) {
    return {wanted, Beside{}};
}

fs::path PendingFile::CommitUnderFreeName() {
    Flush();
    // Kept because `_target` changes with each try: counting on from it would turn "a_2.txt" into
    // "a_2_3.txt".
    const fs::path wanted = _target;
    for (int number = 1;; ++number) {
        _target = Numbered(wanted, number);
        // Not durable, as the content was flushed before the loop and the folder needs one sync,
        // after the name is won.
        if (CommitIfAbsent(false)) {
            SystemCalls::SyncAfterRename(_target);
            return _target;
        }
    }
}

PendingFile::PendingFile(const fs::path& target) : PendingFile(Replaceable(target), Beside{}) {}

fs::path PendingFile::FolderFor(const fs::path& target) {
    return BehindLink(target).parent_path();
}

template <class Work>
void PendingFile::AsTarget(Work work) const {
    try {
        work();
    } catch (const FileError& error) {
        // The user may get to read this, and does not know the temporary name.
        if (error.Path() != _path)
            throw;
        throw FileError(error.Operation(), _target, error.code());
    }
}

// The moved-from `_path` is made empty explicitly, or its destructor could discard the file that
// now belongs to this object.
PendingFile::PendingFile(PendingFile&& other) noexcept
    : _target(std::move(other._target)), _path(std::exchange(other._path, {})), _held(std::move(other._held)) {}

PendingFile::~PendingFile() {
    if (!_path.empty())
        Files::Discard(_path);
}

void PendingFile::Append(std::span<const std::uint8_t> bytes) {
    AsTarget([&] { Descriptor(_path, O_WRONLY | O_APPEND).Write(bytes); });
}

void PendingFile::Flush() {
    AsTarget([&] { Descriptor(_path, O_WRONLY).Sync(); });
}

void PendingFile::StartFlush() {
    AsTarget([&] { Descriptor(_path, O_WRONLY).StartSync(); });
}

void PendingFile::Commit() {
    // Content must reach the disk before the name does, or a crash after the rename could leave
    // the target with missing data.
    Flush();
    if (const auto old = SystemCalls::Status(_target))
        AsTarget([&] { Descriptor(_path, O_RDONLY).SetPermissions(old->st_mode & ACCESSPERMS); });
    SystemCalls::Run("replace", _target, [&] { return SystemCalls::Rename(_path, _target); });
    Committed();
}

bool PendingFile::CommitIfAbsent(bool durable) {
    if (durable)
        Flush();
    const auto renameIfAbsent = [&] { return SystemCalls::Rename(_path, _target, RENAME_NOREPLACE); };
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
    // Cleared first, since the temporary name no longer belongs to this object and the destructor
    // must not discard it.
    _path.clear();
    _held.reset();
    if (durable)
        SystemCalls::SyncAfterRename(_target);
}

} // namespace quorvane::platform
