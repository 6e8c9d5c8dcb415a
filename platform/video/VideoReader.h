// Reads the frames of an MP4 or MOV file.
#pragma once

#include "platform/image/Texture.h"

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

    /// Null unless `path` is a local MP4 or MOV file with a frame that can be decoded. No other file is ever opened.
    [[nodiscard]] static std::unique_ptr<VideoReader> Open(const std::filesystem::path& path);
    struct Probed {
        int FrameCount = 0;
        int Width = 0;
        int Height = 0;
    };
    /// The FrameCount(), Width() and Height() that Open would give, read from the file's index and the stream's
    /// description alone: none when `path` is no local MP4 or MOV file with frames in a codec that can be decoded.
    /// Unlike Open, it decodes nothing, which for a key frame of a large video takes a tenth of a second; a file whose
    /// frames cannot be decoded may still be probed.
    [[nodiscard]] static std::optional<Probed> Probe(const std::filesystem::path& path);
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

    explicit VideoReader(const std::filesystem::path& path);

    std::unique_ptr<Source> _source;
    int _frameCount = 0;
    float _fps = 0;
    int _lastIndex = -1;
    Texture _last;
    /// The frames after `_lastIndex`. While it exists, its thread has the source to itself.
    std::unique_ptr<ReadAhead> _ahead;
};

} // namespace quorvane::platform
