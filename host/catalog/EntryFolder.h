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
///
/// Every path into the entry is made here, and none goes through a symbolic link: the folder, a file in it or its
/// ".undo" that is one is refused with a FileError, so that no content of the catalog folder can lead a read, write,
/// rename or delete outside it.
class EntryFolder {
public:
    /// Throws std::invalid_argument unless `id` is one plain folder name, and a FileError when it names a link.
    EntryFolder(const std::filesystem::path& catalogDir, const std::string& id);
    /// For a new entry, which is written under a temporary name beside and takes `id` in Publish: a crash before that
    /// leaves only a name that the next start clears away.
    [[nodiscard]] static EntryFolder ForNew(const std::filesystem::path& catalogDir, const std::string& id);

    [[nodiscard]] const std::filesystem::path& Path() const { return _path; }
    /// Throws when that is a link.
    [[nodiscard]] std::filesystem::path operator/(std::string_view name) const;

    [[nodiscard]] bool Has(std::string_view name) const { return platform::Files::Exists(*this / name); }
    /// Refuses a file longer than the catalog ever writes under that name as a CorruptFile.
    [[nodiscard]] platform::Files::Bytes Read(std::string_view name) const;
    /// For a file without which the entry is corrupt: a missing one is a CorruptFile too.
    [[nodiscard]] platform::Files::Bytes ReadRequired(std::string_view name) const;
    /// Throws when any of `items`, the folder's listing, is a link.
    void RefuseLinks(std::span<const platform::Files::FolderItem> items) const;

    /// Makes the folder and writes the files of a new entry, which counts as one only after Publish.
    void Create(std::span<const FileContent> files) const;
    /// Runs `write`, which Creates and Publishes a new entry here. When it fails, the folder is discarded: it never
    /// became an entry, and would hold space that the user has to free when the disk is full.
    template <class Write>
    void WriteNew(Write write) const {
        try {
            write();
        } catch (...) {
            platform::Files::Discard(_path);
            throw;
        }
    }
    /// Writes "meta.json" once everything else is on disk, and gives a folder made with ForNew its name. A failure
    /// leaves no entry.
    void Publish(const platform::Files::Bytes& meta) const;
    /// `items`, the listing of a folder without "meta.json", are only what an import that was cut short in an earlier
    /// version wrote: none of them the photo or the video itself, which such a folder keeps for the user to rescue.
    [[nodiscard]] bool IsUnfinishedNew(std::span<const platform::Files::FolderItem> items) const;

    /// Replaces all of the files or none of them, even across a crash: the next load finishes or undoes it.
    void Replace(std::span<const FileContent> files) const;
    /// Brings the old files back when a Replace was cut short. Call it before reading what belongs together.
    void UndoUnfinishedReplace() const;
    /// Clears away whatever a crash left among `items`, the folder's listing.
    void Tidy(std::span<const platform::Files::FolderItem> items) const;
    /// Moves the whole folder into `damagedDir`, which is made when missing, under a name that is still free there.
    /// For an entry whose content is malformed: nothing of it is lost, and the catalog no longer sees it.
    void MoveAside(const std::filesystem::path& damagedDir) const;

private:
    void KeepForUndo(std::span<const FileContent> files) const;
    /// A kept original is brought back only when the stored one is it, or it turned a quarter clockwise: nothing else
    /// may take the place of the only copy of a photo.
    [[nodiscard]] bool IsTurnedFrom(const std::filesystem::path& kept) const;

    std::filesystem::path _path;
    /// Where Publish moves a new entry's folder; empty for one that is published.
    std::filesystem::path _publishedPath;
};

inline constexpr int ThumbnailSize = 256;

/// The largest side of each picture that the catalog writes, so that one claiming more is refused before it is decoded.
namespace PictureSide {
inline constexpr int Thumbnail = ThumbnailSize;
/// The aligned crop of a front or a profile.
inline constexpr int Crop = 1024;
/// An imported photo is decoded at most 2048 pixels a side; a camera frame is asked for at 1920 x 1080, but a camera
/// that has nothing near that may deliver its next size up.
inline constexpr int Original = 4096;
} // namespace PictureSide

[[nodiscard]] inline platform::Texture DownsampleThumbnail(const platform::Texture& src, int size) {
    return src.Scaled(size, size);
}

/// Throws when the PNG file cannot be read, and a CorruptFile when it cannot be decoded, its header claims more than
/// `maxSide` pixels a side, or the file is longer than such a picture can be.
[[nodiscard]] platform::Texture ReadPicture(const std::filesystem::path& path, int maxSide);
/// Throws a CorruptFile when the PNG's header claims more than `maxSide` pixels a side; `name` is for the message.
void RefuseOversized(std::span<const std::uint8_t> png, int maxSide, const std::filesystem::path& name);
/// The same as ReadPicture, for bytes already read from the file `name`.
[[nodiscard]] platform::Texture DecodePicture(std::span<const std::uint8_t> png, int maxSide,
                                              const std::filesystem::path& name);

} // namespace quorvane
