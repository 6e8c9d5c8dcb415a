// Reads the frames of an MP4 or MOV file.
#pragma once

#include "platform/image/Texture.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

namespace quorvane::platform {

class ReadAhead;

/// Frames are as a player shows them: upright, with square pixels, counted from 0 in the order of presentation. While
/// the caller moves forward, the next FramesAhead frames are decoded and converted on a worker; a jump drops
/// them. One thread at a time.
class VideoReader {
public:
    /// Enough to ride out a slow frame, such as a key frame, at Width() x Height() x 4 bytes each.
    static constexpr int FramesAhead = 3;

    /// Stored pictures of more pixels than this are not decoded: the app's own bound is far lower.
    static constexpr std::int64_t MostPixels = std::int64_t{8192} * 8192;

    /// Null unless `path` is a local MP4 or MOV file with a frame that can be decoded, stored at no more than
    /// `maxPixels`: a stored picture may be far larger than the one shown, whose pixels are square. No other file is
    /// ever opened.
    [[nodiscard]] static std::unique_ptr<VideoReader> Open(const std::filesystem::path& path,
                                                           std::int64_t maxPixels = MostPixels);
    struct Probed {
        int FrameCount = 0;
        int Width = 0;
        int Height = 0;
        /// The size of the pictures as they are decoded, before they are scaled to square pixels and turned.
        int StoredWidth = 0;
        int StoredHeight = 0;
    };
    /// The FrameCount(), Width() and Height() that Open would give, read from the file's index and the stream's
    /// description alone: none when `path` is no local MP4 or MOV file with frames in a codec that can be decoded.
    /// Unlike Open, it decodes nothing, which for a key frame of a large video takes a tenth of a second; a file whose
    /// frames cannot be decoded may still be probed. Only where the description gives no size, as in some files of
    /// the older MPEG-4 codec, is the first frame decoded, within `maxPixels`, for its size.
    [[nodiscard]] static std::optional<Probed> Probe(const std::filesystem::path& path,
                                                     std::int64_t maxPixels = MostPixels);
    ~VideoReader();

    [[nodiscard]] int FrameCount() const { return _frameCount; }
    /// The average, where the rate varies.
    [[nodiscard]] float Fps() const { return _fps; }
    [[nodiscard]] int Width() const;
    [[nodiscard]] int Height() const;

    /// The same picture whatever was read before; none when there is no such frame or it cannot be decoded.
    [[nodiscard]] Texture ReadFrame(int index);

private:
    struct Source;

    VideoReader(const std::filesystem::path& path, std::int64_t maxPixels);

    std::unique_ptr<Source> _source;
    int _frameCount = 0;
    float _fps = 0;
    int _lastIndex = -1;
    Texture _last;
    /// The frames after `_lastIndex`. While it exists, its thread has the source to itself.
    std::unique_ptr<ReadAhead> _ahead;
};

} // namespace quorvane::platform
