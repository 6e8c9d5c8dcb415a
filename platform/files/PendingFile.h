// A file that is written beside its target and takes its place only when it is complete.
#pragma once

#include "platform/files/Files.h"

#include <memory>

namespace quorvane::platform {

namespace SystemCalls {
class Descriptor;
} // namespace SystemCalls

/// The target is untouched until a commit succeeds; destroying an uncommitted file removes it. Failures are FileErrors.
class PendingFile {
public:
    /// Creates an empty file under a temporary name in the target's folder. A target that is a symbolic link stands for
    /// the file it points to; one that exists and is no regular file is refused.
    explicit PendingFile(const std::filesystem::path& target);
    /// For a file that replaces nothing: it takes the name `wanted`, or when anything has that name, a link included,
    /// the first free one of "name_2.ext", "name_3.ext" and so on. Commit it with CommitUnderFreeName.
    [[nodiscard]] static PendingFile UnderFreeName(const std::filesystem::path& wanted);
    /// The folder in which PendingFile(target) makes its file; UnderFreeName makes it in the folder of `wanted`.
    [[nodiscard]] static std::filesystem::path FolderFor(const std::filesystem::path& target);
    PendingFile(PendingFile&& other) noexcept;
    PendingFile& operator=(PendingFile&&) = delete;
    ~PendingFile();

    /// Where another writer may fill the file. Its extension is not the target's.
    [[nodiscard]] const std::filesystem::path& Path() const { return _path; }

    void Append(std::span<const std::uint8_t> bytes);
    /// Returns once the content is on disk. A commit does this itself.
    void Flush();
    /// Starts writing the content to disk, without waiting for it.
    void StartFlush();

    /// Puts the file in the target's place, with the permissions of the file it replaces.
    void Commit();
    /// Like Commit, but answers false and stays pending when something is at the target's path. Unless `durable`,
    /// the file takes its name at once, with its content and the name itself perhaps not yet on disk.
    [[nodiscard]] bool CommitIfAbsent(bool durable = true);

    /// Gives the file the first free name, leaving whatever has a name alone, and answers the name.
    std::filesystem::path CommitUnderFreeName();

private:
    struct Beside {};
    /// Creates the pending file in the target's folder.
    PendingFile(std::filesystem::path target, Beside);
    void Committed(bool durable = true);
    /// Runs `work`, and gives a failure of the pending file the target's name.
    template <class Work>
    void AsTarget(Work work) const;

    std::filesystem::path _target;
    /// Empty once committed.
    std::filesystem::path _path;
    /// Holds the pending file's lock until it is committed or given up, so that another running app that clears its
    /// own left-overs from the same folder knows it is no left-over.
    std::unique_ptr<SystemCalls::Descriptor> _held;
};

} // namespace quorvane::platform
