/*
 * Reads, writes, copies, moves and deletes whole files and folders, and turns failures into
 * FileError. Steps on the disk go through SystemCalls: Run and Fail throw, while Try hands back a
 * negative result with errno for the caller to judge, so errno has to be read before anything else
 * can change it. New content goes through a PendingFile and gets its final name only at the
 * commit. Temporary names follow one fixed pattern, by which DiscardTemporaryFiles later finds
 * leftovers.
 */
#include "platform/files/Files.h"

#include "platform/files/PendingFile.h"
#include "platform/files/SystemCalls.h"
#include "platform/loop/FrameLoop.h"

#include <cerrno>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <tuple>

namespace quorvane::platform {

namespace fs = std::filesystem;

FileError::FileError(std::string_view operation, const fs::path& path, std::error_code cause)
    : std::system_error(cause, fmt::format("Could not {} {}", operation, path.string())), _operation(operation),
      _path(path) {}

bool FileError::IsMissing() const {
    return code() == std::errc::no_such_file_or_directory;
}

std::string FileError::UserMessage() const {
    switch (code().value()) {
    case ENOSPC:
    case EDQUOT:
        return "There is not enough free space on the device.";
    case EROFS:
        return "The storage can only be read, not changed.";
    case EACCES:
    case EPERM:
        return "Quorvane is not allowed to change its files there.";
    case ELOOP:
        return "A folder was replaced by a link, which Quorvane does not follow.";
    case ENOENT:
        return "The file is no longer there.";
    case ENOTDIR:
        return "A file is where a folder was expected: another program may have changed it.";
    case EXDEV:
        return "The folder belongs to another disk or folder mounted there, which Quorvane leaves alone.";
    default:
        return "The device reported: " + code().message() + ".";
    }
}

namespace Files {

using SystemCalls::Descriptor;
using SystemCalls::Place;

namespace {

// TemporaryName and IsTemporaryName share these two. After a change, leftovers named the earlier
// way would no longer be recognised and would stay in their folders.
constexpr std::string_view TemporaryPrefix = ".quorvane-";
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr size_t CopyChunkBytes = size_t{1} << 20;
/// A copy is flushed as it goes, because a shutdown has to wait for the flush under way. A copy that does not wait for
/// the disk starts the flush as it goes, so that a later wait is as short.
constexpr int ChunksPerFlush = 64;

} // namespace

bool Exists(const fs::path& path) {
    return SystemCalls::Status(path).has_value();
}

bool IsLink(const fs::path& path) {
    const auto status = SystemCalls::LinkStatus(path);
    return status && S_ISLNK(status->st_mode);
}

std::uintmax_t Size(const fs::path& path) {
    const auto status = SystemCalls::LinkStatus(path);
    // A path that is not there is reported as ENOENT, so that IsMissing holds for the error.
    if (!status)
        SystemCalls::Fail("examine", path, ENOENT);
    SystemCalls::RequireRegularFile(*status, "examine", path);
    return static_cast<std::uintmax_t>(status->st_size);
}

// Hands back the caller's own reference, so a temporary path passed in must not be used beyond the
// full expression.
const fs::path& RefuseLink(const fs::path& path) {
    if (IsLink(path))
        SystemCalls::Fail("go through the symbolic link", path, ELOOP);
    return path;
}

void RequireReadable(const fs::path& path) {
    SystemCalls::RequireRegularFile(Descriptor(path, O_RDONLY).Status(), "read", path);
}

Bytes Read(const fs::path& path, std::uintmax_t maxBytes) {
    Descriptor file(path, O_RDONLY);
    // Asked of the open file rather than the path, so the type check, the size limit and the
    // reading all concern the same file even if the name is replaced meanwhile.
    const struct stat status = file.Status();
    SystemCalls::RequireRegularFile(status, "read", path);
    if (static_cast<std::uintmax_t>(status.st_size) > maxBytes)
        SystemCalls::Fail("read", path, EFBIG);
    // The size is fixed here: of a file that grows afterwards, only the first st_size bytes are
    // read.
    Bytes bytes(status.st_size);
    // A part of the file must not be mistaken for malformed content.
    if (file.Read(bytes).size() != bytes.size())
        SystemCalls::Fail("read", path, EIO);
    return bytes;
}

std::string ReadText(const fs::path& path) {
    const Bytes bytes = Read(path);
    return {bytes.begin(), bytes.end()};
}

void Write(const fs::path& path, std::span<const std::uint8_t> bytes) {
    PendingFile file(path);
    file.Append(bytes);
    file.Commit();
}

void WriteText(const fs::path& path, std::string_view text) {
    Write(path, ToBytes(text));
}

Bytes ToBytes(std::string_view text) {
    return {text.begin(), text.end()};
}

namespace {

// Copies in chunks of 1 MiB and flushes after every 64th. A 200 MiB file is flushed after chunks
// 64, 128 and 192; chunk 201 comes back empty and ends the loop. The commit settles the rest.
void CopyWhole(const fs::path& from, const fs::path& to, bool durable) {
    Descriptor source(from, O_RDONLY);
    SystemCalls::RequireRegularFile(source.Status(), "copy", from);

    const std::shared_ptr<Dispatcher> app = FrameLoop::MainDispatcher();
    PendingFile copy(to);
    Bytes buffer(CopyChunkBytes);
    for (int chunks = 1;; ++chunks) {
        // Asked before each chunk, so a shutdown waits for one chunk and its flush at most.
        // Without a main dispatcher the copy cannot be cancelled.
        if (app && app->IsClosed())
            SystemCalls::Fail("copy", from, ECANCELED);
        const std::span<const std::uint8_t> chunk = source.Read(buffer);
        copy.Append(chunk);
        // A chunk shorter than the buffer marks the end of the file. It is appended before this
        // test, or the tail would be lost.
        if (chunk.size() < buffer.size())
            break;
        if (chunks % ChunksPerFlush != 0)
            continue;
        if (durable)
            copy.Flush();
        else
            copy.StartFlush();
    }
    // Whether the target is free is settled only here, so a taken name fails after all the data
    // has been copied, and the file there stays untouched.
    if (!copy.CommitIfAbsent(durable))
        SystemCalls::Fail("create", to, EEXIST);
}

} // namespace

void Copy(const fs::path& from, const fs::path& to) {
    CopyWhole(from, to, true);
}

void CopyForNow(const fs::path& from, const fs::path& to) {
    CopyWhole(from, to, false);
}

void Sync(const fs::path& file) {
    Descriptor(file, O_RDONLY).Sync();
}

void LinkOrCopy(const fs::path& from, const fs::path& to) {
    const auto link = [&] {
        return SystemCalls::At(from, [&](const Place& source) {
            return SystemCalls::At(to, [&](const Place& target) {
                // Flag 0 links a symbolic link itself instead of what it points to.
                return ::linkat(source.Folder(), source.Name(), target.Folder(), target.Name(), 0);
            });
        });
    };
    // Every failure leads to the copy, even a taken name: Copy then refuses that itself, with
    // EEXIST.
    if (SystemCalls::Try("link", to, link) < 0)
        Copy(from, to);
}

void Move(const fs::path& from, const fs::path& to) {
    if (SystemCalls::Try("move", from, [&] { return SystemCalls::Rename(from, to); }) == 0) {
        SystemCalls::SyncAfterRename(to);
        return;
    }
    if (errno != EXDEV)
        SystemCalls::Fail("move", from, errno);
    // Copy waits for the disk, so a crash before Remove leaves both files rather than none. It
    // accepts only a regular file and a free target; otherwise it throws and the source stays.
    Copy(from, to);
    Remove(from);
}

bool MoveIfAbsent(const fs::path& from, const fs::path& to) {
    // The kernel checks and renames in one step, so a file that appears at the target just before
    // is not overwritten. There is no fallback to copying: EXDEV is thrown like other errors.
    if (SystemCalls::Try("move", from, [&] { return SystemCalls::Rename(from, to, RENAME_NOREPLACE); }) == 0) {
        SystemCalls::SyncAfterRename(to);
        return true;
    }
    if (errno == EEXIST)
        return false;
    SystemCalls::Fail("move", from, errno);
}

void Remove(const fs::path& file) {
    const auto unlink = [&] {
        return SystemCalls::At(file, [](const Place& place) { return ::unlinkat(place.Folder(), place.Name(), 0); });
    };
    if (SystemCalls::Try("delete", file, unlink) < 0 && errno != ENOENT)
        SystemCalls::Fail("delete", file, errno);
}

namespace {

// Leaves the failure in errno for the caller: RemoveFolder throws unless the folder was missing,
// Discard ignores it.
int RemoveAll(const fs::path& path) {
    return SystemCalls::At(path, [&](const Place& place) { return SystemCalls::RemoveAll(place, path); });
}

/// Another running app may still be writing a temporary file of the same folder: its PendingFile holds the lock.
void RemoveIfAbandoned(const fs::path& file) {
    try {
        // Looked at before it is opened: opening a device or a pipe may do something of its own.
        if (const auto status = SystemCalls::LinkStatus(file); !status || !S_ISREG(status->st_mode))
            return;
        // O_NOFOLLOW and the second type check cover a file that is exchanged after the first
        // look. The descriptor keeps its hold until Remove is done.
        Descriptor candidate(file, O_RDONLY | O_NOFOLLOW);
        if (S_ISREG(candidate.Status().st_mode) && candidate.Hold())
            Remove(file);
    } catch (const FileError& error) {
        // The file may vanish at any step, for instance when its writer finishes; that is what was
        // wanted.
        if (!error.IsMissing())
            throw;
    }
}

} // namespace

void RemoveFolder(const fs::path& folder) {
    if (RemoveAll(folder) < 0 && errno != ENOENT)
        SystemCalls::Fail("delete", folder, errno);
}

void RefuseOtherMount(const fs::path& folder) {
    SystemCalls::Run("delete", folder, [&] { return SystemCalls::At(folder, SystemCalls::RefuseOtherMount); });
}

void Discard(const fs::path& path) {
    std::ignore = RemoveAll(path);
}

void DiscardTemporaryFiles(const fs::path& folder) {
    std::vector<FolderItem> items;
    // The whole list is gathered before the first removal, so deleting cannot disturb the listing.
    if (SystemCalls::Try("list", folder, [&] { return SystemCalls::ListFolder(folder, items); }) < 0) {
        if (errno != ENOENT)
            SystemCalls::Fail("list", folder, errno);
        return;
    }
    for (const FolderItem& item : items) {
        if (!item.IsFolder && !item.IsLink && IsTemporaryName(item.Name))
            RemoveIfAbandoned(folder / item.Name);
    }
}

void CreateFolder(const fs::path& folder) {
    SystemCalls::Run("create", folder, [&] { return SystemCalls::MakeFolders(folder); });
}

void SyncFolder(const fs::path& folder) {
    Descriptor(folder, O_RDONLY | O_DIRECTORY).Sync();
}

std::vector<FolderItem> List(const fs::path& folder) {
    std::vector<FolderItem> items;
    SystemCalls::Run("list", folder, [&] { return SystemCalls::ListFolder(folder, items); });
    return items;
}

std::string RandomName() {
    std::random_device random;
    // Each number has 32 bits and is padded to eight digits, 0x1f becoming 0000001f. Without the
    // padding the length would vary and IsRandomName would refuse some names.
    return fmt::format("{:08x}{:08x}{:08x}{:08x}", random(), random(), random(), random());
}

std::string TemporaryName() {
    return fmt::format("{}{}{}", TemporaryPrefix, RandomName(), TemporarySuffix);
}

bool IsRandomName(std::string_view name) {
    return name.size() == RandomNameLength &&
           std::ranges::all_of(name, [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

bool IsTemporaryName(std::string_view name) {
    // The length must be 10 + 32 + 4 = 46. Tested first, it keeps prefix and suffix from
    // overlapping and the substr below within the name.
    return name.size() == TemporaryPrefix.size() + RandomNameLength + TemporarySuffix.size() &&
           name.starts_with(TemporaryPrefix) && name.ends_with(TemporarySuffix) &&
           IsRandomName(name.substr(TemporaryPrefix.size(), RandomNameLength));
}

} // namespace Files

} // namespace quorvane::platform
