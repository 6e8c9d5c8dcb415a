#include "platform/video/Mp4Track.h"

#include <algorithm>
#include <limits>
#include <span>
#include <stdexcept>

namespace quorvane::platform {

namespace {

/// Earlier than any packet, with room for the offsets that the demuxer applies.
constexpr std::int64_t BeforeTheStart = std::numeric_limits<std::int64_t>::min() / 4;

bool IsMovingPicture(const AVStream& stream) {
    return stream.codecpar->codec_type == AVMEDIA_TYPE_VIDEO && !(stream.disposition & AV_DISPOSITION_ATTACHED_PIC);
}

} // namespace

Mp4Track::Mp4Track(const std::filesystem::path& path) {
    OpenVideoStream(path);
    ReadIndex();
    if (_frameCount == 0)
        throw std::runtime_error("The video has no frames.");
}

void Mp4Track::OpenVideoStream(const std::filesystem::path& path) {
    // Opening a pipe or a device could wait for ever.
    if (!std::filesystem::is_regular_file(path))
        throw std::runtime_error("Not a file.");
    ffmpeg::SilenceLog();

    // The container is named, never guessed from the content, so no playlist can lead to other files or addresses.
    // This demuxer follows no reference to an external file unless it is told to.
    AVFormatContext* file = nullptr;
    ffmpeg::Check(avformat_open_input(&file, ffmpeg::LocalUrl(path).c_str(), av_find_input_format("mov"), nullptr));
    _file.reset(file);
    // Packets are to match the index one for one, with the times that the container gives them.
    file->flags |= AVFMT_FLAG_NOPARSE | AVFMT_FLAG_NOFILLIN;

    for (AVStream* stream : std::span(file->streams, file->nb_streams)) {
        if (!_stream && IsMovingPicture(*stream))
            _stream = stream;
        else
            stream->discard = AVDISCARD_ALL;
    }
    if (!_stream)
        throw std::runtime_error("The file has no video track.");
}

void Mp4Track::ReadIndex() {
    // The index of a fragmented file may be complete only once all its fragments have been visited. Their frames are
    // passed over meanwhile: read, they made every opening of a long live recording read the whole file.
    if (_stream->nb_frames == 0) {
        const AVDiscard discard = _stream->discard;
        _stream->discard = AVDISCARD_ALL;
        while (ReadPacket()) {
        }
        _stream->discard = discard;
    }

    const std::int64_t fileSize = avio_size(_file->pb);
    while (const AVIndexEntry* sample = avformat_index_get_entry(_stream, _sampleCount)) {
        if (sample->pos > fileSize - sample->size)
            break;
        if (_groups.empty() || (sample->flags & AVINDEX_KEYFRAME))
            _groups.push_back({_frameCount, _sampleCount});
        if (!(sample->flags & AVINDEX_DISCARD_FRAME))
            ++_frameCount;
        ++_sampleCount;
    }
}

int Mp4Track::GroupOf(int frameIndex) const {
    return static_cast<int>(std::ranges::upper_bound(_groups, frameIndex, {}, &Group::FirstFrame) - _groups.begin()) -
           1;
}

const AVPacket* Mp4Track::Read() {
    if (_nextSample >= _sampleCount || !ReadPacket())
        return nullptr;
    ++_nextSample;
    return _packet.get();
}

const AVPacket* Mp4Track::ReadKeyFrame(int group) {
    const int keySample = _groups[group].KeySample;
    const AVIndexEntry key = *avformat_index_get_entry(_stream, keySample);

    // A seek lands on this key frame or an earlier one, unless an edit list has made the times run backward.
    for (const std::int64_t time : {key.timestamp, BeforeTheStart}) {
        if (av_seek_frame(_file.get(), _stream->index, time, AVSEEK_FLAG_BACKWARD) < 0)
            continue;
        while (ReadPacket()) {
            if (_packet->pos == key.pos && _packet->dts == key.timestamp) {
                _nextSample = keySample + 1;
                return _packet.get();
            }
        }
    }
    _nextSample = _sampleCount;
    return nullptr;
}

bool Mp4Track::ReadPacket() {
    do {
        av_packet_unref(_packet.get());
        if (av_read_frame(_file.get(), _packet.get()) < 0)
            return false;
    } while (_packet->stream_index != _stream->index);
    return true;
}

} // namespace quorvane::platform
