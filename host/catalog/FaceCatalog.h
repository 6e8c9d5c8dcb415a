// The store of every analysed photo and video: one folder an entry, and their list in memory.
#pragma once

#include "core/image/FaceImage.h"
#include "host/catalog/EntryContents.h"
#include "host/catalog/FaceClip.h"
#include "host/video/IVideoDecoder.h"
#include "platform/files/Files.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quorvane {

class CorruptFile;
struct VideoFrameData;

/// Main thread only; new entries are encoded and written on workers.
///
/// Files are replaced atomically. Nothing is ever deleted as corrupt: an entry whose content is malformed or missing is
/// moved whole into the folder "damaged" beside the catalog folder, and never what merely could not be read. An id that
/// is not one plain folder name fails an operation before it touches the disk, and no operation goes through a
/// symbolic link in the catalog folder.
/// Operations that are not said to throw log their failures as warnings.
class FaceCatalog : public std::enable_shared_from_this<FaceCatalog> {
public:
    using MeasureState = quorvane::MeasureState;
    using EntryPtr = std::shared_ptr<CatalogEntry>;

    /// Made and loaded on first use, from the folder "catalog" in the device's data folder.
    static FaceCatalog& Instance();
    /// Forgets the instance; the next use loads the catalog afresh.
    static void Release();

    /// Newest first.
    [[nodiscard]] const std::vector<EntryPtr>& Entries() const { return _entries; }
    /// The catalog folder is a symbolic link, which is passed over: the list stays empty and nothing there is changed.
    [[nodiscard]] bool FolderIsLink() const { return _folderIsLink; }
    [[nodiscard]] const std::filesystem::path& Folder() const { return _dir; }

    /// What the loading of the catalog passed over, for the user.
    struct LoadReport {
        /// Why the catalog folder could not be read, so that the list is empty; none when it was.
        std::exception_ptr Failure;
        /// Entries that could not be read, or were found damaged and could not be moved aside, and are left as they
        /// are.
        int Unread = 0;
        /// Entries found damaged, and moved into DamagedDir.
        int MovedAside = 0;
    };
    [[nodiscard]] const LoadReport& Loaded() const { return _loaded; }

    // New entries. A failure fails the task and leaves the list as it was.

    /// `original` is shared with a worker: leave its pixels alone until the task ends. `originalPng`, where given, is
    /// that image encoded already by EncodePng.
    platform::Task<EntryPtr> Save(platform::Texture crop, std::vector<Vec2> landmarks,
                                  std::optional<FaceAnalysisMeta> analysis, std::string source, FaceImage original,
                                  int rotAngle, bool flipHorizontal,
                                  std::optional<platform::Files::Bytes> originalPng = {});
    /// Copies a video into the catalog folder, where it lasts until it is saved or discarded, or the app starts again.
    /// Yields the copy before it is on disk, which SaveVideo waits for.
    platform::Task<std::filesystem::path> StageVideo(std::filesystem::path sourceVideoPath);
    /// Does nothing for an empty path or a file that has gone.
    void DiscardStaged(const std::filesystem::path& stagedPath);
    platform::Task<EntryPtr> SaveVideo(std::filesystem::path sourceVideoPath, std::vector<VideoFrameData> frames,
                                       float fps, platform::Texture thumbCrop, std::string source, bool moveSource);

    // Opening and deleting

    /// Null when the entry is unknown or cannot be opened. A video entry reads its frames with `video` when that is
    /// given: a decoder of the entry's own video, opened beforehand (on its staged copy, say) because opening a video
    /// decodes its first frame, which may take long.
    [[nodiscard]] std::unique_ptr<FaceClip> LoadClip(const std::string& id,
                                                     std::unique_ptr<IVideoDecoder> video = nullptr);
    /// Moves a photo entry that turns out to be corrupt aside, one whose crop cannot be decoded among them.
    [[nodiscard]] PhotoDetail LoadDetail(const std::string& id);
    /// Throws when the folder cannot be deleted; the entry then stays in the list.
    void Delete(const std::string& id);
    /// Moves an entry aside whose file has turned out to be malformed where it was read, as a thumbnail is. Answers
    /// whether it was moved: one that could not be stays in the list as it was.
    [[nodiscard]] bool SetAside(const std::string& id, const CorruptFile& error);
    /// Where entries moved aside are kept as they were.
    [[nodiscard]] std::filesystem::path DamagedDir() const;

    // A photo's original and its re-analysis

    [[nodiscard]] bool HasOriginal(const std::string& id) const;
    [[nodiscard]] std::optional<OriginalPhoto> LoadOriginal(const std::string& id) const;
    /// The stored picture turned a quarter clockwise, with its stored angle, which applies on top of the turn. Throws a
    /// FileError when it is gone or cannot be read, and a CorruptFile when it cannot be decoded, so that the user who
    /// asked for the turn learns why none came. Nothing is stored: SaveReanalysis stores the turned picture with what
    /// is made of it, SaveOriginal alone.
    [[nodiscard]] OriginalPhoto TurnedOriginal(const std::string& id) const;
    /// Replaces the stored picture; throws on failure.
    void SaveOriginal(const std::string& id, const platform::Texture& image);

    /// Replaces landmarks, analysis, crop and thumbnail together, with the turned picture and the forced pose that they
    /// were made with when those are given: after an error, which is thrown, or a crash the entry has all of the old
    /// ones or all of the new.
    void SaveReanalysis(const std::string& id, const platform::Texture& crop, std::span<const Vec2> landmarks,
                        const std::optional<FaceAnalysisMeta>& analysis, const ReanalysisSource& source = {});
    /// Both throw on failure.
    void SaveLandmarks(const std::string& id, std::span<const Vec2> landmarks);
    void SaveAnalysis(const std::string& id, const std::optional<FaceAnalysisMeta>& analysis);
    /// Replaces the crop and the thumbnail. Does nothing without a crop or without the entry's folder.
    void SaveCrop(const std::string& id, const platform::Texture& crop);

    // The user's choices for an entry

    /// Throws on failure.
    void SaveMeasures(const std::string& id, std::span<const MeasureState> states);
    /// None when no selection is stored or it cannot be read.
    [[nodiscard]] std::optional<std::vector<MeasureState>> LoadMeasures(const std::string& id);
    /// Both change the entry in memory even when it cannot be written, and then throw.
    void UpdateCutRange(const std::string& id, int cutStart, int cutEnd);
    void UpdateForcedPose(const std::string& id, const std::string& forcedPose);

private:
    explicit FaceCatalog(std::filesystem::path dir);

    void LoadAll();
    [[nodiscard]] EntryPtr FindEntry(const std::string& id) const;
    void MoveAside(const std::string& id);
    /// Takes the entry off the list.
    void Forget(const std::string& id);
    platform::Task<EntryPtr> AddWhenWritten(EntryMeta meta, platform::Task<platform::Texture> written);
    void CacheThumbnail(const std::string& id, platform::Texture thumbnail);
    void WriteMeta(const CatalogEntry& entry);

    std::filesystem::path _dir;
    bool _folderIsLink = false;
    LoadReport _loaded;
    std::vector<EntryPtr> _entries;
};

} // namespace quorvane
