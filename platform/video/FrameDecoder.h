// Decodes the frame with a given index. For this layer only.
#pragma once

#include "platform/image/FrameMemory.h"
#include "platform/video/Mp4Track.h"

#include <set>

namespace quorvane::platform {

/// A frame's index is its rank by presentation time. It is counted from the packets that went into the decoder, not
/// from the pictures that came out, so a frame that cannot be decoded does not shift the ones after it.
/// One thread at a time.
class FrameDecoder {
public:
    /// Throws std::runtime_error when the file is no video or none of its frames can be decoded. No picture of more
    /// than about `maxPixels` is ever allocated, whatever size the file claims: such frames cannot be decoded.
    FrameDecoder(const std::filesystem::path& path, std::int64_t maxPixels);

    [[nodiscard]] const Mp4Track& Track() const { return _track; }
    /// The picture decoded last; after construction, the video's first.
    [[nodiscard]] const AVFrame& Picture() const { return *_picture; }

    /// Makes Picture() the frame with this index, which must exist. False when it cannot be decoded.
    [[nodiscard]] bool MoveTo(int index);

private:
    void OpenCodec(std::int64_t maxPixels);
    [[nodiscard]] bool IsOnTheWay(int index) const;
    void StartAt(int group);
    bool DecodeUpTo(int index);
    void DecodeNext();
    bool ReceivePicture();
    void Send(const AVPacket* packet);
    void SendNow(const AVPacket* packet);

    Mp4Track _track;
    /// The decoded pictures' memory, which the codec uses as long as it lives.
    FrameMemory _pictures;
    ffmpeg::Owned<AVCodecContext> _codec;
    ffmpeg::Owned<AVFrame> _picture = ffmpeg::Own(av_frame_alloc());
    /// The index of `_picture`; the frame count once the track has ended.
    int _index = 0;
    /// The frames from this one up to `_index` have been passed because they cannot be decoded.
    int _lostFrom = 0;
    /// The presentation times of the frames after `_index` that the decoder has been given.
    std::multiset<std::int64_t> _pendingTimes;
    /// Frames shown before the key frame at which decoding began lack their references.
    std::int64_t _startTime = 0;
    /// The group of the frame that the last seek was for.
    int _soughtGroup = 0;
    bool _draining = false;
    /// The key frame of an edit list's next piece, held while the decoder is drained of the piece before.
    ffmpeg::Owned<AVPacket> _nextPiece = ffmpeg::Own(av_packet_alloc());
    /// The decoding time of the packet given last.
    std::int64_t _lastDecodeTime = AV_NOPTS_VALUE;
};

} // namespace quorvane::platform
