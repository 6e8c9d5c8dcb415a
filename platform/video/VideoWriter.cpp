/*
 * Turns bottom-up RGBA frames into an H.264 MP4. The constructor makes the two pictures and the
 * scaler and configures the codec before it starts the output. Append then copies a frame into the
 * padded RGBA picture, converts it into the YUV one and hands that to the encoder. The frame
 * counter is both the clock and Finish's proof that something was written.
 */
#include "platform/video/VideoWriter.h"

#include "platform/video/Mp4Output.h"

#include <stdexcept>

namespace quorvane::platform {

using ffmpeg::Check;

namespace {

constexpr int BytesPerPixel = 4;

void Configure(AVCodecContext& codec, int width, int height, float fps) {
    // Large enough for 60000/1001, small enough to recover that fraction from its rounded float.
    constexpr int MaxRateTerm = 65535;
    codec.framerate = av_d2q(ffmpeg::SaneFps(fps), MaxRateTerm);
    // One tick is one frame, such as 1001/30000 of a second, so a frame's number can serve as its
    // time stamp.
    codec.time_base = av_inv_q(codec.framerate);
    codec.width = width;
    codec.height = height;
    codec.pix_fmt = AV_PIX_FMT_YUV420P;
    codec.colorspace = AVCOL_SPC_BT709;
    codec.color_primaries = AVCOL_PRI_BT709;
    codec.color_trc = AVCOL_TRC_BT709;
    codec.color_range = AVCOL_RANGE_MPEG;
    Check(av_opt_set(codec.priv_data, "preset", "veryfast", 0));
    // Fine enough to keep thin lines and small text legible.
    Check(av_opt_set(codec.priv_data, "crf", "18", 0));
}

ffmpeg::Owned<SwsContext> MakeScaler(int width, int height) {
    auto scaler = ffmpeg::Own(sws_getContext(width, height, AV_PIX_FMT_RGBA, width, height, AV_PIX_FMT_YUV420P,
                                             SWS_BILINEAR | SWS_ACCURATE_RND, nullptr, nullptr, nullptr));
    // One in 16.16 fixed point, for contrast and saturation.
    constexpr int Unchanged = 1 << 16;
    const int* matrix = sws_getCoefficients(SWS_CS_ITU709);
    // The 1 is full range for the RGB read, the 0 limited range for the YUV written. Matrix and
    // range must agree with what Configure declares, or players show wrong colours.
    Check(sws_setColorspaceDetails(scaler.get(), matrix, 1, matrix, 0, 0, Unchanged, Unchanged));
    return scaler;
}

} // namespace

struct VideoWriter::State {
    Mp4Output Output{"libx264"};
    ffmpeg::Owned<SwsContext> Scaler;
    ffmpeg::Owned<AVFrame> Rgba;
    ffmpeg::Owned<AVFrame> Yuv;
    std::int64_t FrameCount = 0;
};

VideoWriter::VideoWriter(const std::filesystem::path& path, int width, int height, float fps)
    : _state(std::make_unique<State>()) {
    // 4:2:0 keeps one chroma sample for two by two pixels, so an odd side would leave a part of
    // one.
    if (width % 2 != 0 || height % 2 != 0)
        throw std::runtime_error("The video's width and height must be even.");
    _state->Rgba = ffmpeg::NewPicture(AV_PIX_FMT_RGBA, width, height);
    _state->Yuv = ffmpeg::NewPicture(AV_PIX_FMT_YUV420P, width, height);
    _state->Scaler = MakeScaler(width, height);
    Configure(_state->Output.Codec(), width, height, fps);
    _state->Output.Start(path);
}

VideoWriter::~VideoWriter() = default;

void VideoWriter::Append(std::span<const std::byte> rgbaBottomUp) {
    AVFrame& rgba = *_state->Rgba;
    AVFrame& yuv = *_state->Yuv;
    const int rowSize = rgba.width * BytesPerPixel;
    if (rgbaBottomUp.size() != static_cast<std::size_t>(rowSize) * rgba.height)
        throw std::runtime_error("The frame does not have the video's size.");

    // The scaler reads past the end of a row, so it gets a padded copy and not the caller's bytes.
    const auto* topRow = reinterpret_cast<const std::uint8_t*>(rgbaBottomUp.last(rowSize).data());
    // The negative stride walks upwards from the last row, which turns the picture over: of 4 x 2
    // pixels, it copies bytes 16 to 31 first, then 0 to 15.
    av_image_copy_plane(rgba.data[0], rgba.linesize[0], topRow, -rowSize, rowSize, rgba.height);
    // The encoder may still hold the previous frame's buffers; if so, this gives the picture new
    // ones to write to.
    Check(av_frame_make_writable(&yuv));
    Check(sws_scale(_state->Scaler.get(), rgba.data, rgba.linesize, 0, rgba.height, yuv.data, yuv.linesize));
    yuv.pts = _state->FrameCount++;
    _state->Output.Write(yuv);
}

void VideoWriter::Finish() {
    if (_state->FrameCount == 0)
        throw std::runtime_error("The video has no frames.");
    _state->Output.Finish();
}

} // namespace quorvane::platform
