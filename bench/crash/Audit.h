// What the app's folders hold after a start has settled, read from outside without changing anything.
#pragma once

#include "harness/RealApp.h"

#include <chrono>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace quorvane::test {

/// Of each file in a folder, by name, a hash of its bytes.
using FolderContent = std::map<std::string, std::size_t>;
[[nodiscard]] FolderContent ContentOf(const std::filesystem::path& folder);

struct StoredEntry {
    std::string Id;
    bool Video = false;
    /// Its place in the catalog's grid, newest first.
    int Cell = 0;
    /// Of a video: some frames are cut away.
    bool Cut = false;
    /// A hash of the files that must belong together: of a photo its original, crop, thumbnail, landmarks and analysis,
    /// of a video its frames and its copy of the video. Empty when the entry does not open whole.
    std::string State;
    /// Of the file that the work on it changes last, so that the work's end can be seen.
    std::filesystem::file_time_type Changed;
    FolderContent Content;
};

/// A folder that the app moved beside the catalog, as damaged.
struct SetAsideEntry {
    std::string Id;
    std::filesystem::path Folder;
    FolderContent Content;
};

struct Audit {
    /// Complete entries: a folder with "meta.json" and "thumbnail.png".
    std::vector<StoredEntry> Entries;
    /// Anything else in the catalog, in an entry, beside the catalog, in an export folder, in the folder of a Save As
    /// or beside the settings that a killed operation may have left.
    std::vector<std::filesystem::path> Leftovers;
    /// Files in the export folders.
    std::size_t Exported = 0;
    /// Of them, those under their final names that are not whole.
    std::vector<std::filesystem::path> Torn;
    /// What the "damaged" folder beside the catalog holds.
    std::vector<SetAsideEntry> SetAside;

    [[nodiscard]] const StoredEntry* Find(const std::string& id) const;
    /// The newest of that kind that opens whole.
    [[nodiscard]] const StoredEntry* Newest(bool video) const;
};

[[nodiscard]] Audit Examine(const Home& home);

/// Whole, by the kind of file that the extension names: a PNG or JPEG image, a table or a video.
[[nodiscard]] bool IsWholeSave(const std::filesystem::path& file);

// Quick looks, for while the app is at work, which do without whatever vanishes as they read.

/// Of the files of an entry that the entry's own changes write.
[[nodiscard]] std::filesystem::file_time_type LastChange(const std::filesystem::path& entryFolder);
[[nodiscard]] std::size_t CountEntries(const Home& home);
[[nodiscard]] std::size_t CountExported(const Home& home);
[[nodiscard]] std::filesystem::path VideoExportFolder(const Home& home);
[[nodiscard]] std::filesystem::path ImageExportFolder(const Home& home);
/// Where the bench saves through Save As, files of the name "measured" alone.
[[nodiscard]] std::filesystem::path SaveAsFolder(const Home& home);
/// The app's settings, alone in their folder.
[[nodiscard]] std::filesystem::path SettingsFile(const Home& home);
/// Where the app moves an entry that it finds damaged.
[[nodiscard]] std::filesystem::path DamagedFolder(const Home& home);
/// Where the settings file leads in every other pass over the kinds, as for a user who keeps it among their own files,
/// alone in its folder too.
[[nodiscard]] std::filesystem::path LinkedSettingsFile(const Home& home);

} // namespace quorvane::test
