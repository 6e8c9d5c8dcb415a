#include "platform/video/PictureConverter.h"

#include "platform/loop/FrameLoop.h"
#include "platform/video/PlanarVideo.h"
#include "platform/video/Primaries.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

namespace quorvane::platform {

namespace {

/// The scaler writes whole groups of this many pixels, so only rows made of such groups can go without padding.
constexpr int PixelsPerGroup = 16;
/// What the scaler makes of a picture of wide colours or high dynamic range, which are converted afterwards: planes,
/// which it writes far faster than packed pixels of more than 8 bits, with a plane of alpha for a picture that has one.
constexpr AVPixelFormat WideFormat = AV_PIX_FMT_GBRP16;
constexpr AVPixelFormat WideFormatWithAlpha = AV_PIX_FMT_GBRAP16;
/// Fewer rows of wide colours than this are not worth a thread of their own.
constexpr int RowsABand = 16;
/// The scaler's contrast and saturation that leave colours as they are.
constexpr int Unchanged = 1 << 16;

/// The full-range level of each 8-bit sample of limited range, whose black is 16 and white 235, rounded.
constexpr std::array<std::uint8_t, 256> FullRangeLevels = [] {
    constexpr int Black = 16;
    constexpr int Span = 219;
    std::array<std::uint8_t, 256> levels{};
    for (int sample = 0; sample < 256; ++sample)
        levels.at(sample) = static_cast<std::uint8_t>(std::clamp(((sample - Black) * 255 + Span / 2) / Span, 0, 255));
    return levels;
}();

bool HasAlpha(int format) {
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
    return !described || (described->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
}

AVPixelFormat WideFormatFor(int format) {
    return HasAlpha(format) ? WideFormatWithAlpha : WideFormat;
}

/// From chroma of half the width, the scaler makes 8-bit pixels by its tables, which show limited range two levels too
/// dark (a camera's NV12 or YUYV, a picture of odd height, samples of more than 8 bits) and scaled pictures with their
/// greens two levels below their reds and blues; from chroma brought to the full width first, as for pictures without
/// subsampling, it gives their levels. Planar 4:2:0 and 4:2:2 of 8 bits and of even height shown at their stored size
/// have a converter of the scaler's own whatever the flags, which gives them the same faults; those of even width, as
/// stored videos are, are converted by ConvertPlanarVideo instead, and then turned as their layout says.
/// Shown at half its width or less, RGB would have its chroma taken from pairs of pixels, and at an odd width the last
/// pair reaches one pixel past the row: into the bytes that pad a decoder's rows, or into memory the scaler never wrote
/// when it has copied RGB without alpha to give it one. Its chroma is taken from every pixel instead.
int FlagsFor(const AVPixFmtDescriptor* described) {
    const bool halfChroma = described && described->log2_chroma_w > 0;
    const bool rgb = described && (described->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    return SWS_BILINEAR | (halfChroma ? SWS_FULL_CHR_H_INT : 0) | (rgb ? SWS_FULL_CHR_H_INP : 0);
}

/// The scaler widens samples of fewer than 16 bits to 16 by shifting them, so that full range's white comes out as
/// (2^bits - 1) * 2^(16 - bits) rather than 65535, and limited range's as the white of 8 bits shifted, 255 * 2^8: read
/// as shares of 65535, they would show up to a level dark, and white as 254. The contrast that brings white to 65535.
int WideContrast(const AVPixFmtDescriptor* described, bool fullRange) {
    constexpr double Full = 65535;
    if (!described || (described->flags & AV_PIX_FMT_FLAG_FLOAT) != 0)
        return Unchanged;
    const int bits = std::clamp(described->comp[0].depth, 1, 16);
    const bool full = fullRange || (described->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    const double white = full ? ((1 << bits) - 1) * double(1 << (16 - bits)) : 255.0 * (1 << 8);
    return static_cast<int>(std::lround(Unchanged * Full / white));
}

int MatrixOf(const AVFrame& picture) {
    if (picture.colorspace != AVCOL_SPC_UNSPECIFIED)
        return picture.colorspace;
    const bool highDefinition =
        std::max(picture.width, picture.height) >= 1280 || std::min(picture.width, picture.height) > 576;
    return highDefinition ? SWS_CS_ITU709 : SWS_CS_ITU601;
}

/// Copies a top-down RGBA picture into bottom-up rows, turned as the layout says, in bands of rows on `pool`'s threads
/// where there is one.
void Arrange(const AVFrame& scaled, const PictureLayout& layout, Pixel* bottomUp, WorkerPool* pool) {
    const int width = layout.ShownWidth();
    const int height = layout.ShownHeight();
    const std::ptrdiff_t stride = scaled.linesize[0] / std::ptrdiff_t{sizeof(Pixel)};
    std::ptrdiff_t stepRight = layout.Transposed ? stride : 1;
    std::ptrdiff_t stepUp = layout.Transposed ? 1 : stride;
    const auto* bottomLeft = reinterpret_cast<const Pixel*>(scaled.data[0]);
    if (layout.MirroredLeftRight) {
        bottomLeft += stepRight * (width - 1);
        stepRight = -stepRight;
    }
    if (!layout.MirroredTopBottom) {
        bottomLeft += stepUp * (height - 1);
        stepUp = -stepUp;
    }

    // A transposition reads down the columns; strips keep the lines it has touched in the cache until they are used up.
    constexpr int TransposedStripWidth = 128;
    const int stripWidth = layout.Transposed ? TransposedStripWidth : width;
    // As many bands as its conversion takes.
    const int bands = BandsFor(width, height, pool);
    RunParts(pool, bands, [&](int band) {
        const int bottom = height * band / bands;
        const int top = height * (band + 1) / bands;
        for (int left = 0; left < width; left += stripWidth) {
            const int count = std::min(stripWidth, width - left);
            for (int row = bottom; row < top; ++row) {
                const Pixel* from = bottomLeft + row * stepUp + left * stepRight;
                Pixel* to = bottomUp + std::ptrdiff_t{row} * width + left;
                for (int x = 0; x < count; ++x)
                    to[x] = from[x * stepRight];
            }
        }
    });
}

} // namespace

Texture PictureConverter::Convert(const AVFrame& picture, const PictureLayout& layout) {
    const int width = layout.ScaledWidth;
    const int height = layout.ScaledHeight;
    Prepare({picture.width, picture.height, picture.format, MatrixOf(picture), picture.color_range == AVCOL_RANGE_JPEG,
             width, height, Primaries::ColoursOf(picture)});
    if (!_scaler && !_planarVideo)
        return {};

    const AVFrame& source = _greyToFullRange ? GreyAtFullRange(picture) : picture;
    const auto scaleInto = [&](void* topRow, int stride) {
        return Scale(source, static_cast<std::uint8_t*>(topRow), stride);
    };

    const std::shared_ptr<Pixel[]> pixels = _frames.NewFrame(static_cast<std::size_t>(width) * height);
    const bool turned = layout.Transposed || layout.MirroredLeftRight || layout.MirroredTopBottom;
    if (_planarVideo && !turned) {
        ConvertPlanarVideo(picture, _prepared.Matrix, _prepared.FullRange,
                           reinterpret_cast<std::uint8_t*>(pixels.get() + static_cast<std::size_t>(height - 1) * width),
                           -std::ptrdiff_t{width} * std::ptrdiff_t{sizeof(Pixel)}, FrameLoop::CurrentWorkers());
    } else if (!_prepared.Colours.AreConverted() && !turned && width % PixelsPerGroup == 0) {
        if (!scaleInto(pixels.get() + static_cast<std::size_t>(height - 1) * width, -width * int{sizeof(Pixel)}))
            return {};
    } else {
        if (!_scratch)
            _scratch = ffmpeg::NewPicture(AV_PIX_FMT_RGBA, FFALIGN(width, PixelsPerGroup), height);
        if (_planarVideo) {
            ConvertPlanarVideo(picture, _prepared.Matrix, _prepared.FullRange, _scratch->data[0], _scratch->linesize[0],
                               FrameLoop::CurrentWorkers());
        } else if (_prepared.Colours.AreConverted()) {
            if (!ScaleWide(picture))
                return {};
        } else if (!scaleInto(_scratch->data[0], _scratch->linesize[0])) {
            return {};
        }
        Arrange(*_scratch, layout, pixels.get(), FrameLoop::CurrentWorkers());
    }
    // A picture without alpha planes is converted opaque, which whoever encodes or lays it out then need not find out.
    return {layout.ShownWidth(), layout.ShownHeight(), pixels,
            HasAlpha(picture.format) ? Alphas::Unknown : Alphas::Opaque};
}

bool PictureConverter::Scale(const AVFrame& source, std::uint8_t* topRow, int stride) {
    if (!RunScaler(*_scaler, source, topRow, stride))
        return false;
    if (!_overflow.MayOverflow(source))
        return true;
    if (!_halfScaler)
        _halfScaler = NewScaler(AV_PIX_FMT_RGBA, Unchanged / 2);
    if (!_halfScratch)
        _halfScratch = ffmpeg::NewPicture(AV_PIX_FMT_RGBA, FFALIGN(_prepared.Width, PixelsPerGroup), _prepared.Height);
    // Without it, the picture is as the scaler made it.
    if (_halfScaler && RunScaler(*_halfScaler, source, _halfScratch->data[0], _halfScratch->linesize[0]))
        MendOverflowed(topRow, stride, _halfScratch->data[0], _halfScratch->linesize[0], _prepared.Width,
                       _prepared.Height);
    return true;
}

bool PictureConverter::RunScaler(SwsContext& scaler, const AVFrame& source, std::uint8_t* topRow, int stride) const {
    if (!_threaded) {
        const std::array<std::uint8_t*, 4> planes{topRow};
        const std::array<int, 4> strides{stride};
        return sws_scale(&scaler, source.data, source.linesize, 0, source.height, planes.data(), strides.data()) > 0;
    }
    // The scaler shares out its slices only for whole frames, and allocates the frame to scale into unless it holds a
    // buffer; this one stands for memory that the caller owns.
    const ffmpeg::Owned<AVFrame> scaled = ffmpeg::Own(av_frame_alloc());
    scaled->format = AV_PIX_FMT_RGBA;
    scaled->width = _prepared.Width;
    scaled->height = _prepared.Height;
    scaled->data[0] = topRow;
    scaled->linesize[0] = stride;
    scaled->buf[0] = av_buffer_create(
        topRow, 0, [](void*, std::uint8_t*) {}, nullptr, 0);
    return scaled->buf[0] && sws_scale_frame(&scaler, scaled.get(), &source) >= 0;
}

const AVFrame& PictureConverter::GreyAtFullRange(const AVFrame& picture) {
    if (!_greyScratch)
        _greyScratch = ffmpeg::NewPicture(AV_PIX_FMT_GRAY8, picture.width, picture.height);
    const auto width = static_cast<std::size_t>(picture.width);
    for (int row = 0; row < picture.height; ++row) {
        const std::span from(picture.data[0] + std::ptrdiff_t{row} * picture.linesize[0], width);
        std::ranges::transform(from, _greyScratch->data[0] + std::ptrdiff_t{row} * _greyScratch->linesize[0],
                               [](std::uint8_t sample) { return FullRangeLevels[sample]; });
    }
    return *_greyScratch;
}

bool PictureConverter::ScaleWide(const AVFrame& picture) {
    const int width = _prepared.Width;
    if (!_wideScratch)
        _wideScratch =
            ffmpeg::NewPicture(WideFormatFor(_prepared.Format), FFALIGN(width, PixelsPerGroup), _prepared.Height);
    const bool alpha = _wideScratch->format == WideFormatWithAlpha;
    if (sws_scale(_scaler.get(), picture.data, picture.linesize, 0, picture.height, _wideScratch->data,
                  _wideScratch->linesize) <= 0)
        return false;
    const auto count = static_cast<std::size_t>(width);
    const auto plane = [&](int index, int row) {
        return std::span(reinterpret_cast<const std::uint16_t*>(_wideScratch->data[index] +
                                                                std::ptrdiff_t{row} * _wideScratch->linesize[index]),
                         count);
    };
    // The rows are converted in bands side by side, as the conversion takes longer than the scaling.
    const int height = _prepared.Height;
    WorkerPool* pool = FrameLoop::CurrentWorkers();
    const int bands = pool ? std::clamp(height / RowsABand, 1, pool->Width()) : 1;
    RunParts(pool, bands, [&](int band) {
        for (int row = height * band / bands; row < height * (band + 1) / bands; ++row) {
            auto* narrow = reinterpret_cast<Pixel*>(_scratch->data[0] + std::ptrdiff_t{row} * _scratch->linesize[0]);
            // The planes of the format are green, blue, red and alpha in turn.
            Primaries::ToBt709(
                _prepared.Colours,
                {plane(2, row), plane(0, row), plane(1, row), alpha ? plane(3, row) : Primaries::WideSamples()},
                {narrow, count});
        }
    });
    return true;
}

void PictureConverter::Prepare(const Conversion& conversion) {
    if (conversion == _prepared)
        return;
    ffmpeg::SilenceLog();
    _prepared = conversion;
    _scratch.reset();
    _wideScratch.reset();
    _greyScratch.reset();
    _halfScaler.reset();
    _halfScratch.reset();
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(conversion.Format));
    const bool wide = conversion.Colours.AreConverted();
    const bool scaled = conversion.Width != conversion.SourceWidth || conversion.Height != conversion.SourceHeight;
    // The scaler shows 8-bit grey at its stored size by its samples as they are, whatever their range, so that limited
    // range's black would show as 16 and its white as 235; such grey is brought to full range first.
    _greyToFullRange = conversion.Format == AV_PIX_FMT_GRAY8 && !conversion.FullRange && !scaled && !wide;
    // The scaler converts these by tables of its own, up to almost three levels dark at limited range.
    _planarVideo =
        IsPlanarVideo(conversion.Format, conversion.SourceWidth, conversion.SourceHeight) && !scaled && !wide;
    // Those need no scaler, nor its threads.
    if (_planarVideo) {
        _scaler.reset();
        return;
    }
    // Wide colours and high dynamic range are converted from 16 bits a channel: a saturated colour's weakest channel is
    // the small difference of two large ones, which 8 bits would leave far off.
    const AVPixelFormat scaledFormat = wide ? WideFormatFor(conversion.Format) : AV_PIX_FMT_RGBA;
    // Scaled across the edges of its slices, a picture would not always come out as from one thread.
    _threaded = !wide && !scaled && _scalerThreads > 1;
    _scaler = NewScaler(scaledFormat, wide ? WideContrast(described, conversion.FullRange) : Unchanged);
    // At 16 bits a channel the scaler's sums leave room for every sample, and the tables of its own that it takes for
    // the formats of stored videos at an even height, whatever the width, shown at their stored size saturate.
    const bool saturates = wide || (IsPlanarVideo(conversion.Format, 0, conversion.SourceHeight) && !scaled);
    _overflow =
        saturates ? ScalerOverflow() : ScalerOverflow(conversion.Format, conversion.Matrix, conversion.FullRange);
}

ffmpeg::Owned<SwsContext> PictureConverter::NewScaler(AVPixelFormat scaledFormat, int contrast) const {
    ffmpeg::Owned<SwsContext> scaler(sws_alloc_context());
    if (!scaler)
        return nullptr;
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(_prepared.Format));
    for (const auto& [name, value] :
         std::initializer_list<std::pair<const char*, std::int64_t>>{{"srcw", _prepared.SourceWidth},
                                                                     {"srch", _prepared.SourceHeight},
                                                                     {"src_format", _prepared.Format},
                                                                     {"dstw", _prepared.Width},
                                                                     {"dsth", _prepared.Height},
                                                                     {"dst_format", scaledFormat},
                                                                     {"sws_flags", FlagsFor(described)},
                                                                     {"threads", _threaded ? _scalerThreads : 1}}) {
        if (av_opt_set_int(scaler.get(), name, value, 0) < 0)
            return nullptr;
    }
    if (sws_init_context(scaler.get(), nullptr, nullptr) < 0)
        return nullptr;
    const int* matrix = sws_getCoefficients(_prepared.Matrix);
    sws_setColorspaceDetails(scaler.get(), matrix, _prepared.FullRange || _greyToFullRange, matrix, 1, 0, contrast,
                             Unchanged);
    return scaler;
}

} // namespace quorvane::platform
