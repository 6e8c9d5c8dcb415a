// The decoder's pictures in memory of the app's own: the same pixels as in FFmpeg's, in every layout of planes.
#include "platform/video/FrameDecoder.h"

#include "harness/TestVideo.h"
#include "platform/video/VideoReader.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <vector>

namespace quorvane::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

/// Every frame, in the order shown, decoded into FFmpeg's own buffers.
std::vector<ffmpeg::Owned<AVFrame>> DecodedByFFmpeg(const fs::path& path) {
    // avformat_open_input fills in a plain pointer through its address, so the owner can only take
    // the file over after the call has succeeded.
    AVFormatContext* opened = nullptr;
    ffmpeg::Check(avformat_open_input(&opened, path.c_str(), nullptr, nullptr));
    const ffmpeg::Owned<AVFormatContext> file(opened);
    ffmpeg::Check(avformat_find_stream_info(file.get(), nullptr));
    const AVCodec* decoder = nullptr;
    // One call picks both the stream and its decoder. The result is the stream's index, or a
    // negative error, which is checked before it indexes the file's streams.
    const int stream = av_find_best_stream(file.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    ffmpeg::Check(stream);
    const ffmpeg::Owned<AVCodecContext> codec = ffmpeg::Own(avcodec_alloc_context3(decoder));
    ffmpeg::Check(avcodec_parameters_to_context(codec.get(), file->streams[stream]->codecpar));
    ffmpeg::Check(avcodec_open2(codec.get(), decoder, nullptr));

    std::vector<ffmpeg::Owned<AVFrame>> frames;
    // Takes whatever the decoder has ready. Each picture needs a fresh frame because the last one
    // was moved into the list; any result but 0, whether more input is wanted or the stream has
    // ended, stops the loop.
    const auto receive = [&] {
        for (auto frame = ffmpeg::Own(av_frame_alloc()); avcodec_receive_frame(codec.get(), frame.get()) == 0;
             frame = ffmpeg::Own(av_frame_alloc()))
            frames.push_back(std::move(frame));
    };
    const ffmpeg::Owned<AVPacket> packet = ffmpeg::Own(av_packet_alloc());
    while (av_read_frame(file.get(), packet.get()) == 0) {
        // Packets of other streams, such as sound, are dropped. Receiving after each packet leaves
        // room in the decoder, which could otherwise refuse the next one.
        if (packet->stream_index == stream)
            ffmpeg::Check(avcodec_send_packet(codec.get(), packet.get()));
        av_packet_unref(packet.get());
        receive();
    }
    // A null packet marks the end of the stream. The decoder holds pictures back to reorder
    // B-frames, and without this the last ones would be missing from the list.
    ffmpeg::Check(avcodec_send_packet(codec.get(), nullptr));
    receive();
    return frames;
}

/// Whether the two pictures show the same bytes in every plane, padding apart.
::testing::AssertionResult SamePlanes(const AVFrame& actual, const AVFrame& expected) {
    // Compared first, because the loops below take the rows and bytes of both pictures from the
    // actual one.
    if (actual.format != expected.format || actual.width != expected.width || actual.height != expected.height)
        return ::testing::AssertionFailure() << "another format or size";
    const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(actual.format));
    for (int plane = 0; plane < av_pix_fmt_count_planes(static_cast<AVPixelFormat>(actual.format)); ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        // Rounded up, so that an odd height keeps its last chroma row: 30 rows of 4:2:0 have 15 of
        // chroma, and 4:2:2 keeps all 30.
        const int rows = chroma ? AV_CEIL_RSHIFT(actual.height, format->log2_chroma_h) : actual.height;
        // The bytes that hold pixels, without padding: 50 pixels of planar 8-bit 4:2:0 take 50 in
        // luma and 25 in chroma. The pictures' strides may differ, so each steps by its own.
        const int bytes = av_image_get_linesize(static_cast<AVPixelFormat>(actual.format), actual.width, plane);
        for (int row = 0; row < rows; ++row) {
            if (std::memcmp(actual.data[plane] + std::ptrdiff_t{row} * actual.linesize[plane],
                            expected.data[plane] + std::ptrdiff_t{row} * expected.linesize[plane], bytes) != 0)
                return ::testing::AssertionFailure() << "plane " << plane << " row " << row;
        }
        // Pages of the app's own start on a page; FFmpeg's start wherever malloc puts them.
        if (reinterpret_cast<std::uintptr_t>(actual.data[plane]) % 4096 != 0)
            return ::testing::AssertionFailure() << "plane " << plane << " is not in the decoder's own memory";
    }
    return ::testing::AssertionSuccess();
}

TEST(DecodedPictures, HoldTheSamePixelsAsFFmpegsOwnInEveryLayoutOfPlanes) {
    const TestPlatform platform;
    constexpr int Frames = 14;
    // A size of 50 x 30 is no multiple of 16, so a codec's blocks of 16 reach past the picture's
    // edges.
    const std::map<std::string, std::pair<std::pair<int, int>, VideoOptions>> cases{
        {"4:2:0 with B-frames", {{96, 64}, {.BFrames = 3}}},
        {"4:2:0 of an odd width of blocks", {{50, 30}, {}}},
        {"4:2:2", {{64, 48}, {.ChromaEveryY = 1}}},
        {"4:4:4", {{64, 48}, {.ChromaEveryX = 1, .ChromaEveryY = 1}}},
        {"HEVC, 10-bit", {{96, 64}, {.BFrames = 2, .Hevc = true, .TenBit = true}}},
        {"MPEG-4", {{80, 48}, {.Mpeg4Part2 = true}}},
    };
    for (const auto& [name, video] : cases) {
        const int width = video.first.first;
        const int height = video.first.second;
        // Every case writes to the same path; the previous case's decoder has gone by then, as it
        // lives inside the loop's body.
        const fs::path path = WriteVideo(
            platform.Dir() / "clip.mp4", Frames,
            [width, height](int index) {
                // The colours shift with the index, so that a picture of the wrong frame differs.
                // They wrap at 256: column 50 of frame 1 has 259, stored as 3.
                return Painted(width, height, [index](int x, int y) {
                    return Pixel{static_cast<std::uint8_t>(x * 5 + index * 9), static_cast<std::uint8_t>(y * 7),
                                 static_cast<std::uint8_t>((x + y) * 3 + index), 255};
                });
            },
            video.second);
        const std::vector<ffmpeg::Owned<AVFrame>> expected = DecodedByFFmpeg(path);
        // Must stop the test on failure, since the loop below indexes the list up to this count.
        ASSERT_EQ(expected.size(), std::size_t{Frames}) << name;
        FrameDecoder decoder(path, VideoReader::MostPixels);
        for (int index = 0; index < Frames; ++index) {
            ASSERT_TRUE(decoder.MoveTo(index)) << name << " frame " << index;
            EXPECT_TRUE(SamePlanes(decoder.Picture(), *expected[index])) << name << " frame " << index;
        }
    }
}

TEST(DecodedPictures, OutliveTheirDecoder) {
    const TestPlatform platform;
    const fs::path path = WriteVideo(platform.Dir() / "clip.mp4", 3, NumberedFrame);
    const std::vector<ffmpeg::Owned<AVFrame>> expected = DecodedByFFmpeg(path);
    // Declared outside the block, so that it is still there once the decoder is destroyed.
    ffmpeg::Owned<AVFrame> kept = ffmpeg::Own(av_frame_alloc());
    {
        FrameDecoder decoder(path, VideoReader::MostPixels);
        ASSERT_TRUE(decoder.MoveTo(2));
        // Adds a reference to the picture's buffers instead of copying the pixels, so the
        // decoder's memory itself has to last as long as this frame.
        ffmpeg::Check(av_frame_ref(kept.get(), &decoder.Picture()));
    }
    EXPECT_TRUE(SamePlanes(*kept, *expected[2]));
}

} // namespace
} // namespace quorvane::test
