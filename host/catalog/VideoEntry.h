// The files of a video entry. It stores no crops: they are cut from the video whenever a frame is shown.
#pragma once

#include "host/catalog/EntryFolder.h"
#include "host/catalog/FaceClip.h"
#include "host/video/IVideoDecoder.h"
#include "host/video/VideoFrameData.h"

namespace quorvane::VideoEntry {

struct Input {
    std::filesystem::path Video;
    /// The video is moved into the entry, not copied. It is flushed to disk first, as a staged copy may not be yet.
    bool MoveVideo = false;
    std::vector<VideoFrameData> Frames;
    platform::Texture ThumbCrop;
};

/// Writes a new entry and answers its thumbnail. A failure is thrown and removes the folder. Safe on any thread.
platform::Texture Write(const EntryFolder& folder, const EntryMeta& meta, const Input& input);

/// The first file whose name without its extension is "source"; a link of that name is refused.
[[nodiscard]] std::optional<std::filesystem::path> FindSourceVideo(const EntryFolder& folder);

/// Null when a file is missing, there are no frames or the video does not open. Throws when "frames.bin" is corrupt or
/// cannot be read. The frames are read with `video` when it is given, a decoder of the folder's video; else the
/// folder's video is opened. Main thread only.
[[nodiscard]] std::unique_ptr<FaceClip> LoadVideoClip(const EntryFolder& folder,
                                                      const std::shared_ptr<CatalogEntry>& entry,
                                                      std::unique_ptr<IVideoDecoder> video = nullptr);

} // namespace quorvane::VideoEntry
