// An MP4 file of one video track, with the encoder that fills it. For this layer and its tests only.
#pragma once

#include "platform/video/FFmpeg.h"

namespace quorvane::platform {

/// Set up Codec(), then Start, Write each picture, and Finish. Every step throws std::runtime_error when it fails.
class Mp4Output {
public:
    explicit Mp4Output(const char* encoderName);

    [[nodiscard]] AVCodecContext& Codec() { return *_codec; }
    [[nodiscard]] AVFormatContext& File() { return *_file; }
    [[nodiscard]] AVStream& Stream() { return *_file->streams[0]; }

    /// Creates the file, unless the encoder refuses its settings.
    void Start(const std::filesystem::path& path);
    /// The picture's `pts` is in the codec's time base; it lasts until the next, and the last for one unit.
    void Write(const AVFrame& picture) { Encode(&picture); }
    void Finish();

private:
    void Encode(const AVFrame* picture);

    ffmpeg::Owned<AVCodecContext> _codec;
    ffmpeg::Owned<AVFormatContext> _file;
    ffmpeg::Owned<AVPacket> _packet = ffmpeg::Own(av_packet_alloc());
};

} // namespace quorvane::platform
