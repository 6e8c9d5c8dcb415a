/*
 * Encodes textures into small MP4 files whose structure and colours the options decide. WriteVideo
 * sets up the encoder and the container before it starts the output, then turns each texture into
 * a YUV picture and writes it with its time. NumberedFrame and NumberOf share one grid of cells,
 * so a test can tell which frame it got back. Textures hold their bottom row first while
 * coordinates here count from the top: Painted and PixelFromTop do the turning.
 */
#include "harness/TestVideo.h"

#include "harness/Yuv.h"
#include "platform/video/FFmpeg.h"
#include "platform/video/Mp4Output.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>

/// The HEVC encoder, which only these fixtures use, never frees its copies of its settings.
extern "C" const char* __lsan_default_suppressions() { // NOLINT(bugprone-reserved-identifier)
    // LeakSanitizer finds this function by its name, and passes over leaks whose call stack goes
    // through the library named here.
    return "leak:libx265.so\n";
}

namespace quorvane::test {

using namespace platform;
using ffmpeg::Check;

namespace {

// A number is a grid of black and white cells, one for each bit.
constexpr int CellsPerSide = 4;
// Four cells by four give 128 x 64 pixels and 16 bits. Both sides of a cell are even, so no chroma
// sample is shared between two cells.
constexpr int CellWidth = 32;
constexpr int CellHeight = 16;

AVPixelFormat PixelFormat(const VideoOptions& options) {
    if (options.ChromaEveryX == 1)
        return options.TenBit ? AV_PIX_FMT_YUV444P10 : AV_PIX_FMT_YUV444P;
    if (options.ChromaEveryY == 1)
        return options.TenBit ? AV_PIX_FMT_YUV422P10 : AV_PIX_FMT_YUV422P;
    return options.TenBit ? AV_PIX_FMT_YUV420P10 : AV_PIX_FMT_YUV420P;
}

void Configure(AVCodecContext& codec, const Texture& first, const VideoOptions& options) {
    codec.width = first.Width();
    codec.height = first.Height();
    codec.framerate = {options.Fps, 1};
    codec.time_base = {1, options.Fps};
    codec.pix_fmt = PixelFormat(options);
    // Where several options are set, HLG goes before PQ, and each of the wide ones before BT.601.
    // ToPicture chooses in the same order, so the file's tags match its samples.
    const bool wide = options.Bt2020 || options.Hlg || options.Pq;
    codec.colorspace = wide ? AVCOL_SPC_BT2020_NCL : options.Bt601 ? AVCOL_SPC_SMPTE170M : AVCOL_SPC_BT709;
    if (wide) {
        codec.color_primaries = AVCOL_PRI_BT2020;
        codec.color_trc = options.Hlg ? AVCOL_TRC_ARIB_STD_B67 : options.Pq ? AVCOL_TRC_SMPTE2084 : AVCOL_TRC_BT2020_10;
    }
    codec.color_range = options.FullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    codec.sample_aspect_ratio = {options.PixelAspect, options.PixelNarrowness};

    // Equal limits and no scene cuts put key frames at fixed places: an interval of 12 makes
    // frames 0, 12 and 24 key frames, whatever they show. Without b-adapt the number of B-frames
    // does not depend on the content either.
    const std::string structure =
        fmt::format("keyint={0}:min-keyint={0}:scenecut=0:bframes={1}:b-adapt=0:open-gop={2:d}:qp=12",
                    options.KeyFrameInterval, options.BFrames, options.OpenGop);
    if (options.Mpeg4Part2) {
        codec.gop_size = options.KeyFrameInterval;
        codec.max_b_frames = options.BFrames;
        // This encoder takes no such parameter string. The flag makes it keep to one quantiser,
        // here 2, given in lambda units.
        codec.flags |= AV_CODEC_FLAG_QSCALE;
        codec.global_quality = FF_QP2LAMBDA * 2;
        return;
    }
    Check(av_opt_set(codec.priv_data, "preset", "veryfast", 0));
    if (options.Hevc)
        Check(av_opt_set(codec.priv_data, "x265-params", (structure + ":log-level=none:pools=1").c_str(), 0));
    else
        Check(av_opt_set(codec.priv_data, "x264-params", structure.c_str(), 0));
}

void ConfigureContainer(Mp4Output& output, const VideoOptions& options) {
    auto* matrix = reinterpret_cast<std::int32_t*>(
        av_stream_new_side_data(&output.Stream(), AV_PKT_DATA_DISPLAYMATRIX, 9 * sizeof(std::int32_t)));
    // Setting the rotation overwrites the whole matrix, so the flip has to come second; it then
    // mirrors the picture as already turned.
    av_display_rotation_set(matrix, options.Rotation);
    av_display_matrix_flip(matrix, options.Mirrored, 0);
    if (options.IndexFirst)
        Check(av_opt_set(output.File().priv_data, "movflags", "faststart", 0));
    // Without a leading plus the value replaces the flags set before, so a fragmented file does
    // not also get faststart.
    if (options.Fragmented)
        Check(av_opt_set(output.File().priv_data, "movflags", "frag_keyframe+empty_moov+default_base_moof+global_sidx",
                         0));
}

ffmpeg::Owned<AVFrame> ToPicture(const Texture& frame, const AVCodecContext& codec, const VideoOptions& options) {
    auto picture = ffmpeg::NewPicture(codec.pix_fmt, codec.width, codec.height);
    const auto put = [&](int plane, int x, int y, float value) {
        // A line of the picture may be longer than its pixels, and its length is in bytes for ten
        // bits too, so the row is found before the cast.
        std::uint8_t* row = picture->data[plane] + std::ptrdiff_t{y} * picture->linesize[plane];
        // Scaling comes before rounding to keep the finer steps: 100.3 becomes 401, not 400.
        if (options.TenBit)
            reinterpret_cast<std::uint16_t*>(row)[x] = static_cast<std::uint16_t>(std::lrint(value * 4));
        else
            row[x] = static_cast<std::uint8_t>(std::lrint(value));
    };
    for (int y = 0; y < codec.height; ++y) {
        for (int x = 0; x < codec.width; ++x) {
            const Pixel shown = PixelFromTop(frame, x, y);
            const Yuv color =
                options.Hlg || options.Pq ? ToYuv(InHighRange(shown, options.Hlg ? HighRange::Hlg : HighRange::Pq),
                                                  LumaMatrix::Bt2020, options.FullRange)
                : options.Bt2020
                    ? ToYuv(InBt2020(shown), LumaMatrix::Bt2020, options.FullRange)
                    : ToYuv(shown, options.Bt601 ? LumaMatrix::Bt601 : LumaMatrix::Bt709, options.FullRange);
            put(0, x, y, color.Y);
            // A chroma sample is taken from the top left pixel of its block, not averaged: with 2
            // and 2, pixel (4, 2) gives sample (2, 1).
            if (x % options.ChromaEveryX == 0 && y % options.ChromaEveryY == 0) {
                put(1, x / options.ChromaEveryX, y / options.ChromaEveryY, color.U);
                put(2, x / options.ChromaEveryX, y / options.ChromaEveryY, color.V);
            }
        }
    }
    return picture;
}

} // namespace

std::filesystem::path WriteVideo(const std::filesystem::path& path, int frameCount,
                                 const std::function<Texture(int)>& frameAt, const VideoOptions& options) {
    Mp4Output output(options.Mpeg4Part2 ? "mpeg4" : options.Hevc ? "libx265" : "libx264");
    // The encoder needs the size before it starts, so the first frame is made here and the loop
    // does not ask for it again.
    Texture frame = frameAt(0);
    Configure(output.Codec(), frame, options);
    ConfigureContainer(output, options);
    output.Start(path);

    // The muxer writes an edit list that hides whatever lies before time 0.
    std::int64_t time = -options.HiddenFrames;
    for (int index = 0; index < frameCount; ++index) {
        if (index > 0)
            frame = frameAt(index);
        const auto picture = ToPicture(frame, output.Codec(), options);
        picture->pts = time;
        output.Write(*picture);
        // Times count in units of 1 / Fps. Hidden frames last one unit each, so that exactly
        // HiddenFrames of them lie before 0. With two hidden and a variable rate, the times are
        // -2, -1, 0, 3, 4.
        time += options.VariableFrameRate && time >= 0 ? 1 + index % 3 : 1;
    }
    output.Finish();
    return path;
}

Texture NumberedFrame(int number) {
    return Painted(CellsPerSide * CellWidth, CellsPerSide * CellHeight, [number](int x, int y) {
        // Bits run from left to right, then down: pixel (40, 20) lies in cell 5. The number 5
        // makes the first and third cells of the top row white.
        const int bit = y / CellHeight * CellsPerSide + x / CellWidth;
        return number >> bit & 1 ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 0, 255};
    });
}

int NumberOf(const Texture& frame) {
    // No numbered frame gives -1, so a missing frame cannot pass for number 0.
    if (!frame)
        return -1;
    int number = 0;
    for (int bit = 0; bit < CellsPerSide * CellsPerSide; ++bit) {
        // Reads the middle of each cell, away from edges that compression blurs: bit 5 is read at
        // (48, 24).
        const int x = bit % CellsPerSide * CellWidth + CellWidth / 2;
        const int y = bit / CellsPerSide * CellHeight + CellHeight / 2;
        number |= int{PixelFromTop(frame, x, y).G > 127} << bit;
    }
    return number;
}

// Opening for reading as well keeps the file from being emptied. The packet must carry its
// position in the file, as one read from it does; the size stays, so other packets keep their
// places.
void Spoil(const std::filesystem::path& video, const AVPacket& packet) {
    std::fstream(video, std::ios::in | std::ios::out | std::ios::binary).seekp(packet.pos)
        << std::string(static_cast<std::size_t>(packet.size), '\xFF');
}

Texture Painted(int width, int height, const std::function<Pixel(int, int)>& colorAt) {
    std::vector<Pixel> bottomUp;
    bottomUp.reserve(static_cast<std::size_t>(width) * height);
    // Asks for the bottom row first, which matters to a `colorAt` that keeps state.
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x)
            bottomUp.push_back(colorAt(x, y));
    }
    return {width, height, std::move(bottomUp)};
}

Pixel PixelFromTop(const Texture& texture, int x, int y) {
    // In a texture 64 high, y = 0 is stored row 63. Coordinates are not checked.
    return texture.Pixels()[static_cast<std::size_t>(texture.Height() - 1 - y) * texture.Width() + x];
}

int ColorDistance(Pixel a, Pixel b) {
    // Alpha counts like the colours: differences of 2, 5, 0 and 0 give 5.
    return std::max({std::abs(a.R - b.R), std::abs(a.G - b.G), std::abs(a.B - b.B), std::abs(a.A - b.A)});
}

} // namespace quorvane::test
