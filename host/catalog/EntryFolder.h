// The folder of one catalog entry: its file names, and the ways of writing them that survive a crash.
#pragma once

#include "platform/files/Files.h"
#include "platform/image/Texture.h"

namespace quorvane {

namespace EntryFile {
inline constexpr std::string_view Meta = "meta.json";
inline constexpr std::string_view Thumbnail = "thumbnail.png";
inline constexpr std::string_view Crop = "crop.png";
inline constexpr std::string_view Landmarks = "landmarks.json";
inline constexpr std::string_view Analysis = "analysis.json";
inline constexpr std::string_view OriginalImage = "original.png";
inline constexpr std::string_view OriginalSettings = "original.json";
inline constexpr std::string_view Measures = "measures.json";
inline constexpr std::string_view Frames = "frames.bin";
/// Followed by the video's extension.
inline constexpr std::string_view SourceVideoStem = "source";
} // namespace EntryFile

struct FileContent {
    std::string_view Name;
    platform::Files::Bytes Bytes;
};

/// Only a path, so any thread may use it. Every operation throws when the disk fails it.
class EntryFolder {
public:
    /// Throws std::invalid_argument unless `id` is one plain folder name.
    EntryFolder(const std::filesystem::path& catalogDir, const std::string& id);

    [[nodiscard]] const std::filesystem::path& Path() const { return _path; }
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const { return _path / name; }

    [[nodiscard]] bool Has(std::string_view name) const { return platform::Files::Exists(_path / name); }
    /// For a file without which the entry is corrupt: a missing one is a CorruptFile.
    [[nodiscard]] platform::Files::Bytes ReadRequired(std::string_view name) const;

    /// Makes the folder and writes the files of a new entry, which counts as one only after Publish.
    void Create(std::span<const FileContent> files) const;
    /// Writes "meta.json" once everything else is on disk. A failure leaves the folder without one.
    void Publish(const platform::Files::Bytes& meta) const;

    /// Replaces all of the files or none of them.
    void Replace(std::span<const FileContent> files) const;
    /// Brings the old files back when a Replace was cut short. Call it before reading what belongs together.
    void UndoUnfinishedReplace() const;
    /// Clears away whatever a crash left among `items`, the folder's listing.
    void Tidy(std::span<const platform::Files::FolderItem> items) const;

private:
    void KeepForUndo(std::span<const FileContent> files) const;

    std::filesystem::path _path;
};

inline constexpr int ThumbnailSize = 256;

[[nodiscard]] inline platform::Texture DownsampleThumbnail(const platform::Texture& src, int size) {
    return src.Scaled(size, size);
}

/// Throws when the PNG file cannot be read or decoded.
[[nodiscard]] platform::Texture ReadPicture(const std::filesystem::path& path);

} // namespace quorvane
