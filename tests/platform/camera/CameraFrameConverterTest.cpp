// The planes of a camera's frame, copied only when they hold all that the copy reads.
#include "platform/camera/CameraFrameConverter.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace quorvane::test {
namespace {

using namespace platform;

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

} // namespace
} // namespace quorvane::test
