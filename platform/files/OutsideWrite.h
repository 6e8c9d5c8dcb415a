// The folders outside the app's own in which it is writing a file, kept on record so that the start after a kill can
// clear away what the write left there.
#pragma once

#include <filesystem>

namespace quorvane::platform {

/// On record while it lives: made before the PendingFile that it stands for, and ended after that file is committed or
/// given up. The record, a small file in the app's data folder, holds each folder once, and is on disk before the
/// constructor returns; a record that cannot be written is logged, and the write goes on without it. Safe on any
/// thread.
class OutsideWrite {
public:
    /// `folder` is where the PendingFile is made, which PendingFile::FolderFor tells.
    explicit OutsideWrite(const std::filesystem::path& folder);
    ~OutsideWrite();
    OutsideWrite(const OutsideWrite&) = delete;
    OutsideWrite& operator=(const OutsideWrite&) = delete;

    /// For the start, before any write: removes from each folder on record the temporary files that a write cut short
    /// left there, as Files::DiscardTemporaryFiles does, and forgets the folder. Each is reached from the root without
    /// following a link anywhere on the way: one that is gone, cannot be read or has become a link is only logged. Also
    /// removes what a kill while the record was replaced left beside it.
    static void DiscardLeftovers();

private:
    std::filesystem::path _folder;
};

} // namespace quorvane::platform
