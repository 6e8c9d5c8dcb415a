// The compressed frames of the video track of an MP4 or MOV file. For this layer only.
#pragma once

#include "platform/video/FFmpeg.h"

#include <vector>

namespace quorvane::platform {

/// The track is a run of groups, each from one key frame up to the next in the order they are stored. A group's
/// frames are all shown after those of the group before, so the container's index tells which frames a group holds
/// without any of them being read.
class Mp4Track {
public:
    /// Throws std::runtime_error unless `path` is a local MP4 or MOV file with a video frame to show.
    explicit Mp4Track(const std::filesystem::path& path);

    [[nodiscard]] const AVStream& Stream() const { return *_stream; }
    /// Without the frames that an edit list hides and those that a truncated file has lost.
    [[nodiscard]] int FrameCount() const { return _frameCount; }

    [[nodiscard]] int GroupOf(int frameIndex) const;
    [[nodiscard]] int FirstFrameOf(int group) const { return _groups[group].FirstFrame; }

    /// The next packet, which stays valid until the next call; null at the end or when the file cannot be read.
    [[nodiscard]] const AVPacket* Read();
    /// Goes to the group's key frame and reads it.
    [[nodiscard]] const AVPacket* ReadKeyFrame(int group);

private:
    struct Group {
        int FirstFrame = 0;
        /// The key frame's place among all of the track's packets.
        int KeySample = 0;
    };

    void OpenVideoStream(const std::filesystem::path& path);
    void ReadIndex();
    bool ReadPacket();

    ffmpeg::Owned<AVFormatContext> _file;
    AVStream* _stream = nullptr;
    ffmpeg::Owned<AVPacket> _packet = ffmpeg::Own(av_packet_alloc());
    std::vector<Group> _groups;
    int _frameCount = 0;
    int _sampleCount = 0;
    int _nextSample = 0;
};

} // namespace quorvane::platform
