// Whole files and folders, written so that neither an error nor a crash leaves half a file. Safe on any thread.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace quorvane::platform {

/// What every file operation throws. The message names the operation, the path and the cause.
class FileError : public std::system_error {
public:
    FileError(std::string_view operation, const std::filesystem::path& path, std::error_code cause);

    /// The file is known not to be there. Every other error says nothing about the file or its content.
    [[nodiscard]] bool IsMissing() const;
    /// Why it failed, for the user: no path, no name of the app's own files.
    [[nodiscard]] std::string UserMessage() const;
    /// What could not be done, "write" say.
    [[nodiscard]] const std::string& Operation() const { return _operation; }
    [[nodiscard]] const std::filesystem::path& Path() const { return _path; }

private:
    std::string _operation;
    std::filesystem::path _path;
};

namespace Files {

using Bytes = std::vector<std::uint8_t>;

/// Throws when it cannot be told.
[[nodiscard]] bool Exists(const std::filesystem::path& path);
/// The last part of the path is a symbolic link. Throws when it cannot be told.
[[nodiscard]] bool IsLink(const std::filesystem::path& path);
/// The length of a regular file, in bytes, without following a link. Throws when it cannot be told or when the path
/// is anything but a regular file.
[[nodiscard]] std::uintmax_t Size(const std::filesystem::path& path);
/// Throws a FileError, with ELOOP, when the last part of the path is a symbolic link; answers the path.
const std::filesystem::path& RefuseLink(const std::filesystem::path& path);

/// Throws a FileError when the path cannot be opened for reading or is anything but a regular file. Reads nothing, and
/// never waits on a pipe.
void RequireReadable(const std::filesystem::path& path);
/// Both refuse anything but a regular file. A file longer than `maxBytes` is refused with EFBIG before anything is
/// allocated for it.
[[nodiscard]] Bytes Read(const std::filesystem::path& path, std::uintmax_t maxBytes = UINTMAX_MAX);
[[nodiscard]] std::string ReadText(const std::filesystem::path& path);

/// Creates or replaces a file atomically, through a PendingFile.
void Write(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);
void WriteText(const std::filesystem::path& path, std::string_view text);
[[nodiscard]] Bytes ToBytes(std::string_view text);

/// Copies a regular file to a path that is still free. The copy appears whole or not at all, and is given up with an
/// error as soon as the app shuts down.
void Copy(const std::filesystem::path& from, const std::filesystem::path& to);
/// Copy for a working copy that nothing stored depends on yet: it returns as soon as the copy is whole under its name,
/// while the disk is still being written, and leaves the wait to Sync. Call that before anything that must outlive a
/// crash depends on the copy.
void CopyForNow(const std::filesystem::path& from, const std::filesystem::path& to);
/// Returns once the file's content is on disk.
void Sync(const std::filesystem::path& file);
/// Gives a file a second name, or copies it where the file system cannot.
void LinkOrCopy(const std::filesystem::path& from, const std::filesystem::path& to);
/// Renames a file or folder over whatever is at `to`. Between file systems it is a Copy and then a Remove.
void Move(const std::filesystem::path& from, const std::filesystem::path& to);
/// Renames a file or folder within one file system, and answers false, changing nothing, when `to` is taken.
[[nodiscard]] bool MoveIfAbsent(const std::filesystem::path& from, const std::filesystem::path& to);

/// A path that does not exist is no error.
void Remove(const std::filesystem::path& file);
/// With everything in it. Symbolic links are not followed, and no folder mounted within is entered: that fails the
/// removal with EXDEV, and what the mounted folder holds stays as it is.
void RemoveFolder(const std::filesystem::path& folder);
/// Throws a FileError, with EXDEV, when the folder is mounted on the one that holds it: another disk, or a folder of
/// elsewhere bound there.
void RefuseOtherMount(const std::filesystem::path& folder);
/// Removes a file or a folder where nothing depends on it; never throws.
void Discard(const std::filesystem::path& path);
/// Removes the files of `folder` that have a name TemporaryName makes, and nothing else: no folder nor link of such a
/// name, no other name. A folder that is not there holds none.
void DiscardTemporaryFiles(const std::filesystem::path& folder);

/// With any missing parents.
void CreateFolder(const std::filesystem::path& folder);
/// Returns once the names in the folder are on disk.
void SyncFolder(const std::filesystem::path& folder);

struct FolderItem {
    std::string Name;
    /// Also for a symbolic link to a folder.
    bool IsFolder = false;
    bool IsLink = false;
};

/// In the file system's order.
[[nodiscard]] std::vector<FolderItem> List(const std::filesystem::path& folder);

/// 32 random lower-case hexadecimal digits.
[[nodiscard]] std::string RandomName();
inline constexpr std::size_t RandomNameLength = 32;
/// Exactly what RandomName makes.
[[nodiscard]] bool IsRandomName(std::string_view name);
/// A hidden name that no other file has, and the test for exactly such a name. Only a crash leaves such a file behind.
[[nodiscard]] std::string TemporaryName();
[[nodiscard]] bool IsTemporaryName(std::string_view name);

/// From now on, no operation follows a symbolic link anywhere below `folder`, which itself may be one: each reaches its
/// path through the folders on the way, opened one at a time and refused when one is a link, so that not even a link
/// that appears between a check and its use can lead outside. Paths elsewhere are used as they are given.
void Confine(const std::filesystem::path& folder);

/// For tests: `fault` is asked before each step that reaches the disk, one call at a time, and the step fails with the
/// `errno` value that it answers; 0 lets it run. An empty function ends that.
void InjectFaults(std::function<int(std::string_view operation, const std::filesystem::path& path)> fault);

} // namespace Files

} // namespace quorvane::platform
