// One stored photo or video, as the catalog lists it.
#pragma once

#include "platform/image/Texture.h"
#include "platform/loop/Task.h"

#include <chrono>
#include <filesystem>
#include <future>
#include <memory>
#include <stop_token>
#include <string>

namespace quorvane {

/// The values of an entry that "meta.json" holds.
struct EntryMeta {
    static constexpr const char* ImageKind = "image";
    static constexpr const char* VideoKind = "video";

    /// The name of the entry's folder.
    std::string Id;
    std::chrono::system_clock::time_point Timestamp;
    /// "camera", "import" or "paste".
    std::string Source;
    std::string Kind = ImageKind;
    /// 0 for a photo.
    float Fps = 0;
    /// Of a video, the frames in which a face was found.
    int FrameCount = 1;
    /// The kept range, inclusive.
    int CutStart = 0;
    int CutEnd = 0;
    /// Empty (detect it), "frontal" or "lateral".
    std::string ForcedPose;

    [[nodiscard]] bool IsVideo() const { return Kind == VideoKind; }
};

/// Lives in a shared_ptr, because a clip or a thumbnail load may outlast its place in the list. Main thread only.
class CatalogEntry : public EntryMeta, public std::enable_shared_from_this<CatalogEntry> {
public:
    explicit CatalogEntry(EntryMeta meta = {}) : EntryMeta(std::move(meta)) {}

    void InitThumbnail(platform::Texture thumb) {
        _thumbnail = std::move(thumb);
        _unreadable = false;
    }
    void InitThumbnailPath(std::filesystem::path path) {
        _thumbPath = std::move(path);
        _unreadable = false;
    }

    /// The cached thumbnail, loaded first where there is a path; none without either. Throws when the file cannot be
    /// read or decoded.
    platform::Texture Thumbnail();
    /// The same with the loading done on a worker. The task is done at once when there is nothing to load. Once
    /// `wanted` is stopped, a load that has not begun is dropped, and yields none unless another has cached one.
    platform::Task<platform::Texture> LoadThumbnailAsync(std::stop_token wanted = {});
    /// Empties the cache; the path stays.
    void DestroyThumbnail() { _thumbnail = {}; }
    /// Whether its last read failed, with neither the thumbnail nor its file changed since.
    [[nodiscard]] bool ThumbnailUnreadable() const { return _unreadable; }

private:
    std::filesystem::path _thumbPath;
    platform::Texture _thumbnail;
    /// The load under way, which all who ask meanwhile share.
    std::shared_future<platform::Texture> _loading;
    bool _unreadable = false;
};

} // namespace quorvane
