/*
 * Encodes pictures and writes their packets into an MP4 file. The constructor leaves the codec
 * unopened for the caller to set up, and Start opens it before writing the header. Each picture
 * may yield no packet or several, so Finish drains the encoder before the trailer.
 */
#include "platform/video/Mp4Output.h"

namespace quorvane::platform {

using ffmpeg::Check;
using ffmpeg::CheckWrite;

Mp4Output::Mp4Output(const char* encoderName) {
    ffmpeg::SilenceLog();
    const AVCodec* encoder = avcodec_find_encoder_by_name(encoderName);
    Check(encoder ? 0 : AVERROR_ENCODER_NOT_FOUND);
    _codec = ffmpeg::Own(avcodec_alloc_context3(encoder));
    // Puts the codec's parameter sets in its extradata, for the MP4 header; it must be set before
    // the codec is opened.
    _codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;

    AVFormatContext* file = nullptr;
    Check(avformat_alloc_output_context2(&file, nullptr, "mp4", nullptr));
    _file.reset(file);
    if (!avformat_new_stream(file, nullptr))
        throw std::bad_alloc();
}

void Mp4Output::Start(const std::filesystem::path& path) {
    Check(avcodec_open2(_codec.get(), nullptr, nullptr));
    Check(avcodec_parameters_from_context(Stream().codecpar, _codec.get()));
    Stream().time_base = _codec->time_base;

    _file->url = av_strdup(ffmpeg::LocalUrl(path).c_str());
    CheckWrite(_file->url ? avio_open(&_file->pb, _file->url, AVIO_FLAG_WRITE) : AVERROR(ENOMEM));
    CheckWrite(avformat_write_header(_file.get(), nullptr));
}

void Mp4Output::Finish() {
    // A null picture makes the encoder give up the packets it still holds.
    Encode(nullptr);
    CheckWrite(av_write_trailer(_file.get()));
    CheckWrite(avio_closep(&_file->pb));
}

void Mp4Output::Encode(const AVFrame* picture) {
    Check(avcodec_send_frame(_codec.get(), picture));
    while (true) {
        const int status = avcodec_receive_packet(_codec.get(), _packet.get());
        // Either the encoder wants another picture or it is drained.
        if (status == AVERROR(EAGAIN) || status == AVERROR_EOF)
            return;
        Check(status);
        // Without a duration the track would end as its last frame begins, and players would drop that frame.
        _packet->duration = 1;
        // Writing the header may have changed the stream's time base: from 1/30 to 1/15360, a
        // duration of 1 becomes 512.
        av_packet_rescale_ts(_packet.get(), _codec->time_base, Stream().time_base);
        CheckWrite(av_interleaved_write_frame(_file.get(), _packet.get()));
    }
}

} // namespace quorvane::platform
