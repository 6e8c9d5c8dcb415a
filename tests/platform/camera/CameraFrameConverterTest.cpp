// The planes of a camera's frame, copied only when they hold all that the copy reads, and the colours they show.
#include "platform/camera/CameraFrameConverter.h"

#include "harness/Yuv.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace quorvane::test {
namespace {

using namespace platform;
using Format = QVideoFrameFormat;

struct PlaneLayout {
    int BytesPerLine = 0;
    int Rows = 0;
    /// Bytes missing from the end of the last row, as where the memory stops after the row's last sample.
    int Short = 0;
};

struct Layout {
    const char* Name;
    AVPixelFormat Format;
    int Width;
    int Height;
    std::vector<PlaneLayout> Planes;
    bool Copied;
};

std::uint8_t SampleAt(int plane, int row, int column) {
    return static_cast<std::uint8_t>(plane * 89 + row * 31 + column * 7);
}

TEST(CameraFrameConverter, CopiesOnlyPlanesThatHoldTheirRowsAndRepeatsTheLastChromaRowOfAnOddHeight) {
    const std::vector<Layout> layouts{
        {"exact", AV_PIX_FMT_NV12, 200, 120, {{200, 120}, {200, 60}}, true},
        {"padded", AV_PIX_FMT_YUV420P, 200, 120, {{256, 120}, {128, 60}, {128, 60}}, true},
        {"padded, memory ends at the last sample", AV_PIX_FMT_NV12, 200, 120, {{256, 120, 56}, {256, 60, 56}}, true},
        {"packed rows of half their length", AV_PIX_FMT_YUYV422, 200, 120, {{200, 240}}, false},
        {"chroma rows of half their length", AV_PIX_FMT_YUV422P, 200, 120, {{200, 120}, {50, 120}, {50, 120}}, false},
        {"last row a byte short", AV_PIX_FMT_BGR0, 200, 120, {{800, 120, 1}}, false},
        {"luma plane a row short", AV_PIX_FMT_NV12, 200, 120, {{200, 119}, {200, 60}}, false},
        {"chroma plane a row short at even height",
         AV_PIX_FMT_YUV420P,
         200,
         120,
         {{200, 120}, {100, 59}, {100, 60}},
         false},
        {"odd height, chroma lacks its last row",
         AV_PIX_FMT_YUV420P,
         201,
         121,
         {{204, 121}, {105, 60}, {105, 60}},
         true},
        {"odd height, interleaved chroma lacks its last row", AV_PIX_FMT_NV12, 201, 121, {{204, 121}, {204, 60}}, true},
        {"odd height, chroma lacks two rows", AV_PIX_FMT_YUV420P, 201, 121, {{204, 121}, {105, 59}, {105, 60}}, false},
        {"odd height, luma lacks its last row",
         AV_PIX_FMT_YUV420P,
         201,
         121,
         {{204, 120}, {105, 61}, {105, 61}},
         false},
        {"odd height, whole chroma", AV_PIX_FMT_YUV420P, 201, 121, {{201, 121}, {101, 61}, {101, 61}}, true},
        {"odd width, whole pairs", AV_PIX_FMT_YUYV422, 201, 121, {{404, 121}}, true},
        {"odd width, the last pair cut", AV_PIX_FMT_YUYV422, 201, 121, {{402, 121}}, false},
        {"odd width, interleaved chroma cut", AV_PIX_FMT_NV12, 201, 120, {{201, 120}, {201, 60}}, false},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.Name);
        // Each plane in memory of its own, exactly as long as it says, so that a read past it is caught.
        std::vector<std::vector<std::uint8_t>> memory;
        std::vector<MappedPlane> planes;
        for (int plane = 0; plane < std::ssize(layout.Planes); ++plane) {
            const PlaneLayout& laid = layout.Planes.at(plane);
            auto& bytes = memory.emplace_back(std::size_t(laid.BytesPerLine) * laid.Rows - laid.Short);
            for (std::size_t at = 0; at < bytes.size(); ++at)
                bytes[at] = SampleAt(plane, int(at) / laid.BytesPerLine, int(at) % laid.BytesPerLine);
            planes.push_back({bytes.data(), laid.BytesPerLine, int(bytes.size())});
        }
        ffmpeg::Owned<AVFrame> picture = ffmpeg::NewPicture(layout.Format, layout.Width, layout.Height);
        ASSERT_EQ(CopyPlanes(planes, *picture), layout.Copied);
        if (!layout.Copied)
            continue;
        const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(layout.Format);
        for (int plane = 0; plane < std::ssize(planes); ++plane) {
            const bool chroma = plane > 0 && (described->flags & AV_PIX_FMT_FLAG_PLANAR) != 0;
            const int rows = chroma ? AV_CEIL_RSHIFT(layout.Height, described->log2_chroma_h) : layout.Height;
            const int rowBytes = av_image_get_linesize(layout.Format, layout.Width, plane);
            for (int row = 0; row < rows; ++row) {
                const int from = std::min(row, layout.Planes.at(plane).Rows - 1);
                const std::uint8_t* copied = picture->data[plane] + std::ptrdiff_t{row} * picture->linesize[plane];
                for (int column = 0; column < rowBytes; ++column)
                    ASSERT_EQ(copied[column], SampleAt(plane, from, column))
                        << "plane " << plane << ", row " << row << ", byte " << column;
            }
        }
    }
}

TEST(CameraFrameConverter, LumaAboveWhiteWithTheStrongestBlueShowsBlueWhite) {
    // Webcams record luma above white, here the largest luma with the strongest blue and no red difference, whose blue
    // lies far beyond white and whose red and green are those of a light yellow. The formats that the scaler converts,
    // packed, interleaved or of planes of an odd height, show each channel within three levels of the samples'
    // levels clamped to white, by each matrix that webcams name, the scaler's threads sharing the frame's rows.
    constexpr int Width = 64;
    const struct {
        Format::PixelFormat Kind;
        int Height;
        /// The bytes that repeat along each plane's rows.
        std::vector<std::vector<std::uint8_t>> Patterns;
    } formats[] = {
        {Format::Format_NV12, 32, {{255}, {255, 128}}},
        {Format::Format_NV21, 32, {{255}, {128, 255}}},
        {Format::Format_YUYV, 32, {{255, 255, 255, 128}}},
        {Format::Format_UYVY, 32, {{255, 255, 128, 255}}},
        {Format::Format_YUV420P, 31, {{255}, {255}, {128}}},
        {Format::Format_YV12, 31, {{255}, {128}, {255}}},
        // The largest of 10 bits, 1023, and 512 for no colour, in the top bits of little-endian words.
        {Format::Format_P010, 32, {{0xC0, 0xFF}, {0xC0, 0xFF, 0x00, 0x80}}},
    };
    const struct {
        Format::ColorSpace Space;
        LumaMatrix Matrix;
    } spaces[] = {{Format::ColorSpace_Undefined, LumaMatrix::Bt601},
                  {Format::ColorSpace_BT709, LumaMatrix::Bt709},
                  {Format::ColorSpace_BT2020, LumaMatrix::Bt2020}};
    const TestPlatform platform;
    for (const auto& [kind, height, patterns] : formats) {
        for (const auto& [space, matrix] : spaces) {
            SCOPED_TRACE(testing::Message() << "format " << kind << ", colour space " << space);
            Format format({Width, height}, kind);
            format.setColorSpace(space);
            QVideoFrame frame(format);
            ASSERT_TRUE(frame.map(QVideoFrame::WriteOnly));
            ASSERT_EQ(frame.planeCount(), std::ssize(patterns));
            for (int plane = 0; plane < frame.planeCount(); ++plane) {
                const std::vector<std::uint8_t>& pattern = patterns.at(plane);
                for (int at = 0; at < frame.mappedBytes(plane); ++at)
                    frame.bits(plane)[at] = pattern.at(at % frame.bytesPerLine(plane) % pattern.size());
            }
            frame.unmap();
            CameraFrameConverter converter;
            const Texture shown = converter.Convert(frame);
            ASSERT_TRUE(shown);
            const Pixel middle = shown.Pixels()[shown.Pixels().size() / 2];
            const float largest = kind == Format::Format_P010 ? 1023 / 4.f : 255;
            const Rgb stands = FromYuv({largest, largest, 128}, matrix, false);
            const std::array<int, 3> levels{middle.R, middle.G, middle.B};
            for (int channel = 0; channel < 3; ++channel)
                EXPECT_NEAR(levels.at(channel), std::clamp(stands.at(channel), 0.f, 255.f), 3) << "channel " << channel;
        }
    }
}

} // namespace
} // namespace quorvane::test
