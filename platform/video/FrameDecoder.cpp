#include "platform/video/FrameDecoder.h"

#include "platform/loop/WorkerPool.h"
#include "platform/video/DecodedPictures.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

namespace quorvane::platform {

namespace {

/// The decoder's threads work about this far ahead, and a seek throws their work away.
constexpr int FramesWorthASeek = 16;

} // namespace

FrameDecoder::FrameDecoder(const std::filesystem::path& path, std::int64_t maxPixels) : _track(path) {
    OpenCodec(maxPixels);
    StartAt(0);
    if (_index >= _track.FrameCount())
        throw std::runtime_error("No frame of the video can be decoded.");
}

void FrameDecoder::OpenCodec(std::int64_t maxPixels) {
    const AVCodecParameters* parameters = _track.Stream().codecpar;
    const AVCodec* decoder = avcodec_find_decoder(parameters->codec_id);
    if (!decoder)
        throw std::runtime_error("The video's codec is not supported.");
    _codec = ffmpeg::Own(avcodec_alloc_context3(decoder));
    ffmpeg::Check(avcodec_parameters_to_context(_codec.get(), parameters));
    _codec->pkt_timebase = _track.Stream().time_base;
    // The decoder compares the area of what it allocates with the limit, rows padded by up to 64 pixels and, in some
    // codecs, a border of 16 around the picture: the room for those is given here, and the exact bound is the caller's.
    _codec->max_pixels = maxPixels + maxPixels / 8 + 256 * 256;
    // One thread fewer than the cores that the program may run on, which leaves the networks' thread a core of its
    // own. Left to choose, the decoder took threads for every core of the machine, even in a narrower start, and the
    // analysis' threads waited for their turns among them.
    _codec->thread_count = std::max(WorkerPool::SizeForMachine() - 1, 1);
    DecodeInto(*_codec, _pictures);
    ffmpeg::Check(avcodec_open2(_codec.get(), decoder, nullptr));
}

bool FrameDecoder::MoveTo(int index) {
    const int group = _track.GroupOf(index);
    if (IsOnTheWay(index)) {
        if (DecodeUpTo(index))
            return true;
        // Where an edit list joins two pieces, the decoder may lose frames that a fresh start delivers.
        if (group == _soughtGroup)
            return false;
    }
    _soughtGroup = group;
    StartAt(group);
    // A frame that is shown before its group's key frame may refer to the group before.
    if (index < _index && group > 0)
        StartAt(group - 1);
    return DecodeUpTo(index);
}

bool FrameDecoder::DecodeUpTo(int index) {
    while (_index < index)
        DecodeNext();
    return _index == index;
}

bool FrameDecoder::IsOnTheWay(int index) const {
    return index >= _lostFrom && _track.FirstFrameOf(_track.GroupOf(index)) - _index <= FramesWorthASeek;
}

void FrameDecoder::StartAt(int group) {
    avcodec_flush_buffers(_codec.get());
    _pendingTimes.clear();
    av_packet_unref(_nextPiece.get());
    _lastDecodeTime = AV_NOPTS_VALUE;
    _index = _track.FirstFrameOf(group) - 1;

    const AVPacket* key = _track.ReadKeyFrame(group);
    _startTime = key && group > 0 ? key->pts : std::numeric_limits<std::int64_t>::min();
    Send(key);
    DecodeNext();
    if (group > 0)
        _lostFrom = _index;
}

void FrameDecoder::DecodeNext() {
    _lostFrom = _index + 1;
    while (ReceivePicture()) {
        const auto time = _pendingTimes.find(_picture->pts);
        if (time == _pendingTimes.end() || *time < _startTime)
            continue;
        // Pictures come out in the order they are shown, so earlier ones that are still pending will never come.
        _index += static_cast<int>(std::distance(_pendingTimes.begin(), time)) + 1;
        _pendingTimes.erase(_pendingTimes.begin(), std::next(time));
        return;
    }
    _index = _track.FrameCount();
}

bool FrameDecoder::ReceivePicture() {
    // Any other error stands for one damaged packet, and decoding goes on after it.
    for (int errors = 0; errors <= _track.FrameCount();) {
        const int status = avcodec_receive_frame(_codec.get(), _picture.get());
        if (status == 0)
            return true;
        if (status == AVERROR_EOF && _nextPiece->data) {
            // The piece before has been drained: the next begins as a fresh start.
            avcodec_flush_buffers(_codec.get());
            SendNow(_nextPiece.get());
            av_packet_unref(_nextPiece.get());
            continue;
        }
        if (status == AVERROR_EOF || (status == AVERROR(EAGAIN) && _draining))
            return false;
        if (status == AVERROR(EAGAIN))
            Send(_track.Read());
        else
            ++errors;
    }
    return false;
}

void FrameDecoder::Send(const AVPacket* packet) {
    _draining = !packet;
    // Where an edit list goes back to an earlier key frame, the decoder would take the frames that the piece before
    // left in it, which it may never show, for frames still to be shown after the new ones, and show those too early.
    // It is drained of them first.
    const bool piece = packet && (packet->flags & AV_PKT_FLAG_KEY) && packet->dts != AV_NOPTS_VALUE &&
                       _lastDecodeTime != AV_NOPTS_VALUE && packet->dts < _lastDecodeTime;
    if (piece && av_packet_ref(_nextPiece.get(), packet) == 0) {
        avcodec_send_packet(_codec.get(), nullptr);
        return;
    }
    SendNow(packet);
}

void FrameDecoder::SendNow(const AVPacket* packet) {
    if (packet && packet->dts != AV_NOPTS_VALUE)
        _lastDecodeTime = packet->dts;
    if (packet && !(packet->flags & AV_PKT_FLAG_DISCARD))
        _pendingTimes.insert(packet->pts);
    // An empty packet would tell the decoder that the track has ended; a refused one shows as a lost frame.
    if (!packet || packet->size > 0)
        avcodec_send_packet(_codec.get(), packet);
}

} // namespace quorvane::platform
