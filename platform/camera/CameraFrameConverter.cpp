#include "platform/camera/CameraFrameConverter.h"

#include "platform/image/QtImage.h"
#include "platform/loop/WorkerPool.h"

#include <QScopeGuard>

#include <algorithm>
#include <array>

namespace quorvane::platform {

namespace {

using Format = QVideoFrameFormat;

/// A camera's picture is opaque, whatever it leaves in the fourth byte.
AVPixelFormat PixelFormatOf(Format::PixelFormat format) {
    // clang-format off
    switch (format) {
    case Format::Format_YUYV: return AV_PIX_FMT_YUYV422;
    case Format::Format_UYVY: return AV_PIX_FMT_UYVY422;
    case Format::Format_NV12: return AV_PIX_FMT_NV12;
    case Format::Format_NV21: return AV_PIX_FMT_NV21;
    case Format::Format_YUV420P: case Format::Format_YV12: return AV_PIX_FMT_YUV420P;
    case Format::Format_YUV422P: return AV_PIX_FMT_YUV422P;
    case Format::Format_P010: return AV_PIX_FMT_P010;
    case Format::Format_Y8: return AV_PIX_FMT_GRAY8;
    case Format::Format_Y16: return AV_PIX_FMT_GRAY16;
    case Format::Format_ARGB8888: case Format::Format_XRGB8888: return AV_PIX_FMT_0RGB;
    case Format::Format_ABGR8888: case Format::Format_XBGR8888: return AV_PIX_FMT_0BGR;
    case Format::Format_BGRA8888: case Format::Format_BGRX8888: return AV_PIX_FMT_BGR0;
    case Format::Format_RGBA8888: case Format::Format_RGBX8888: return AV_PIX_FMT_RGB0;
    default: return AV_PIX_FMT_NONE;
    }
    // clang-format on
}

/// Webcams use BT.601 at every size unless they say otherwise.
AVColorSpace MatrixOf(const Format& format) {
    if (format.colorSpace() == Format::ColorSpace_BT709)
        return AVCOL_SPC_BT709;
    return format.colorSpace() == Format::ColorSpace_BT2020 ? AVCOL_SPC_BT2020_NCL : AVCOL_SPC_SMPTE170M;
}

/// Colour webcams send limited range unless they say otherwise. A grey camera's 8 bits that say nothing are taken as
/// full range, as such pictures have always been shown here: a monochrome sensor sends its whole span.
bool IsFullRange(const Format& format) {
    const Format::ColorRange range = format.colorRange();
    return range == Format::ColorRange_Full ||
           (range == Format::ColorRange_Unknown && format.pixelFormat() == Format::Format_Y8);
}

/// A frame is converted on the main thread as the preview paints; shared out over this many threads, a large one
/// takes a quarter of a frame's time rather than half of it. No more than the cores that the program may run on.
int ScalerThreads() {
    constexpr int Most = 4;
    return std::min(WorkerPool::SizeForMachine(), Most);
}

/// How many whole rows of this length a plane holds.
int RowsIn(const MappedPlane& plane, int rowBytes) {
    if (!plane.Bits || plane.BytesPerLine < rowBytes || plane.Bytes < rowBytes)
        return 0;
    return (plane.Bytes - rowBytes) / plane.BytesPerLine + 1;
}

} // namespace

bool CopyPlanes(std::span<const MappedPlane> planes, AVFrame& picture) {
    const auto format = static_cast<AVPixelFormat>(picture.format);
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
    if (!described || std::ssize(planes) != av_pix_fmt_count_planes(format))
        return false;
    const bool planarChroma = (described->flags & AV_PIX_FMT_FLAG_PLANAR) != 0;
    std::array<int, 4> rows{};
    std::array<int, 4> rowBytes{};
    // The rows copied from each plane: all of them, but where it lacks the last.
    std::array<int, 4> copied{};
    for (int plane = 0; plane < std::ssize(planes); ++plane) {
        const bool chroma = planarChroma && (plane == 1 || plane == 2);
        rows.at(plane) = chroma ? AV_CEIL_RSHIFT(picture.height, described->log2_chroma_h) : picture.height;
        rowBytes.at(plane) = av_image_get_linesize(format, picture.width, plane);
        const int held = RowsIn(planes[plane], rowBytes.at(plane));
        const bool lacksLastRowOfOddHeight =
            chroma && picture.height % 2 == 1 && described->log2_chroma_h > 0 && held == rows.at(plane) - 1 && held > 0;
        if (rowBytes.at(plane) <= 0 || (held < rows.at(plane) && !lacksLastRowOfOddHeight))
            return false;
        copied.at(plane) = std::min(rows.at(plane), held);
    }
    for (int plane = 0; plane < std::ssize(planes); ++plane) {
        const int held = copied.at(plane);
        std::uint8_t* to = picture.data[plane];
        const int stride = picture.linesize[plane];
        av_image_copy_plane(to, stride, planes[plane].Bits, planes[plane].BytesPerLine, rowBytes.at(plane), held);
        if (held < rows.at(plane))
            std::copy_n(to + std::ptrdiff_t{held - 1} * stride, rowBytes.at(plane), to + std::ptrdiff_t{held} * stride);
    }
    return true;
}

CameraFrameConverter::CameraFrameConverter() : _converter(ScalerThreads()) {}

Texture CameraFrameConverter::Convert(QVideoFrame frame) {
    if (frame.size().isEmpty() || !frame.map(QVideoFrame::ReadOnly))
        return {};
    const auto unmap = qScopeGuard([&frame] { frame.unmap(); });
    return ConvertMapped(frame);
}

Texture CameraFrameConverter::ConvertMapped(const QVideoFrame& frame) {
    if (frame.pixelFormat() == Format::Format_Jpeg)
        return FromQImage(QImage::fromData(frame.bits(0), frame.mappedBytes(0), "JPEG"), PixelLife::StreamFrame);

    const AVPixelFormat format = PixelFormatOf(frame.pixelFormat());
    if (format == AV_PIX_FMT_NONE || frame.planeCount() != av_pix_fmt_count_planes(format))
        return {};
    std::array<MappedPlane, 4> planes{};
    for (int plane = 0; plane < frame.planeCount(); ++plane)
        planes.at(plane) = {frame.bits(plane), frame.bytesPerLine(plane), frame.mappedBytes(plane)};
    if (frame.pixelFormat() == Format::Format_YV12)
        std::swap(planes[1], planes[2]);

    if (!_picture || _picture->format != format || QSize(_picture->width, _picture->height) != frame.size())
        _picture = ffmpeg::NewPicture(format, frame.width(), frame.height());
    if (!CopyPlanes(std::span(planes).first(frame.planeCount()), *_picture))
        return {};
    _picture->colorspace = MatrixOf(frame.surfaceFormat());
    _picture->color_range = IsFullRange(frame.surfaceFormat()) ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    return _converter.Convert(*_picture, {frame.width(), frame.height()});
}

} // namespace quorvane::platform
