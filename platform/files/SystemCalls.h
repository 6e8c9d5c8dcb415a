// The one gate through which the file services reach the disk. Private to platform/files.
#pragma once

#include "platform/files/Files.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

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

/// The folder given to Files::Confine, opened once.
class Confinement {
public:
    Confinement() = default;
    explicit Confinement(std::filesystem::path folder) : Folder(std::move(folder)) {}
    ~Confinement();
    Confinement(const Confinement&) = delete;
    Confinement& operator=(const Confinement&) = delete;

    /// Opened when first asked for, and made then with `create`; -1 with `errno` set while it cannot be opened.
    [[nodiscard]] int Descriptor(bool create) const;

    const std::filesystem::path Folder;

private:
    mutable std::mutex _opening;
    mutable int _descriptor = -1;
};

/// Where a path is reached: a folder and a name in it. Below the folder given to Files::Confine the folder is opened
/// one part of the path at a time, none of them followed when it is a symbolic link, so that a link that appears
/// between a check and its use fails the use instead of leading outside. Anywhere else the folder is the working one
/// and the name the whole path.
class Place {
public:
    /// On failure Folder() is -1 and `errno` says why. With `create`, missing folders on the way are made.
    explicit Place(const std::filesystem::path& path, bool create = false);
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

    [[nodiscard]] bool Found() const { return _folder != -1; }
    [[nodiscard]] int Folder() const { return _folder; }
    [[nodiscard]] const char* Name() const { return _name.c_str(); }
    /// The name is below the confining folder: no link may be followed at it either.
    [[nodiscard]] bool Confined() const { return _confined; }
    /// O_NOFOLLOW where no link may be followed.
    [[nodiscard]] int NoFollow() const { return _confined ? O_NOFOLLOW : 0; }

private:
    int _folder = AT_FDCWD;
    bool _ownsFolder = false;
    /// Keeps the confining folder's descriptor open while it is used.
    std::shared_ptr<const Confinement> _confinement;
    std::string _name;
    bool _confined = false;
};

/// While it lives, every absolute path that this thread reaches is reached as one below the confining folder is, from
/// the root: none of its parts is followed when it is a link, the last one included. Not to be nested.
class FromRootWithoutLinks {
public:
    FromRootWithoutLinks();
    ~FromRootWithoutLinks();
    FromRootWithoutLinks(const FromRootWithoutLinks&) = delete;
    FromRootWithoutLinks& operator=(const FromRootWithoutLinks&) = delete;
};

/// The path is below the folder given to Files::Confine.
[[nodiscard]] bool IsConfined(const std::filesystem::path& path);

/// Calls `call(place)` where `path` is, or answers -1 with `errno` set when it cannot be reached.
template <class Call>
int At(const std::filesystem::path& path, Call call, bool create = false) {
    const Place place(path, create);
    if (!place.Found())
        return -1;
    return call(place);
}

/// The file or folder at `place` and everything in it, never following a link nor entering a folder mounted within,
/// which fails it with EXDEV. Nothing there is no error. Answers -1 with `errno` set on failure. `path` is where
/// `place` is; a test's faults are asked about each item below it.
int RemoveAll(const Place& place, const std::filesystem::path& path);
/// Answers -1 with `errno` EXDEV when the folder at `place` is mounted on the one that holds it.
int RefuseOtherMount(const Place& place);
/// The names in the folder at `path`, in the file system's order. Answers -1 with `errno` set on failure.
int ListFolder(const std::filesystem::path& path, std::vector<Files::FolderItem>& items);
/// Makes the folder at `path` with its missing parents.
int MakeFolders(const std::filesystem::path& path);
/// renameat2 with `flags` between two places.
int Rename(const std::filesystem::path& from, const std::filesystem::path& to, unsigned flags = 0);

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
    /// Sets the file's permissions, which some file systems, those of memory cards among them, do not have.
    void SetPermissions(mode_t mode);
    void Sync();
    /// Starts writing the file's content to disk and returns without waiting for it. Only a hint: it cannot fail.
    void StartSync();
    /// Takes the file's lock, which this open file holds until it is closed, by a kill too. Answers false, without
    /// waiting, only when another open file holds it; on a file system without locks it answers true.
    bool Hold();

private:
    std::filesystem::path _path;
    int _fd;
};

} // namespace quorvane::platform::SystemCalls
