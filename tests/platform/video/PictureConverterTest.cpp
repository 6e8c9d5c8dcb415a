#include "platform/video/PictureConverter.h"

#include "harness/Yuv.h"
#include "tests/support/TestPlatform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace quorvane::platform {
namespace {

/// What a picture says of its colours.
struct Tags {
    AVColorPrimaries Primaries = AVCOL_PRI_UNSPECIFIED;
    AVColorTransferCharacteristic Transfer = AVCOL_TRC_UNSPECIFIED;
    AVColorSpace Matrix = AVCOL_SPC_UNSPECIFIED;
    AVColorRange Range = AVCOL_RANGE_UNSPECIFIED;
};

/// The shares of a picture's blue and red differences.
using Chroma = std::array<double, 2>;

/// A picture of one colour: `light` on the luma or on every colour channel, `chroma` on the chroma and `cover` on the
/// alpha, each a share of the format's full scale.
ffmpeg::Owned<AVFrame> Flat(AVPixelFormat format, double light, Chroma chroma, const Tags& tags, double cover = 1,
                            int rows = 32, int columns = 64) {
    auto picture = ffmpeg::NewPicture(format, columns, rows);
    // The samples of fewer than 9 bits are written into the bits already there.
    for (AVBufferRef* buffer : picture->buf)
        if (buffer)
            std::memset(buffer->data, 0, buffer->size);
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
    const bool rgb = (described->flags & AV_PIX_FMT_FLAG_RGB) != 0;
    const bool alpha = (described->flags & AV_PIX_FMT_FLAG_ALPHA) != 0;
    for (int component = 0; component < described->nb_components; ++component) {
        const bool isAlpha = alpha && component == described->nb_components - 1;
        const bool isChroma = !rgb && !isAlpha && component > 0;
        const double share = isAlpha ? cover : isChroma ? chroma.at(component - 1) : light;
        const auto value =
            static_cast<std::uint16_t>(std::lround(share * ((1 << described->comp[component].depth) - 1)));
        const int width = isChroma ? AV_CEIL_RSHIFT(columns, described->log2_chroma_w) : columns;
        const int height = isChroma ? AV_CEIL_RSHIFT(rows, described->log2_chroma_h) : rows;
        const std::vector<std::uint16_t> row(static_cast<std::size_t>(width), value);
        for (int y = 0; y < height; ++y)
            av_write_image_line(row.data(), picture->data, picture->linesize, described, 0, y, component, width);
    }
    picture->color_primaries = tags.Primaries;
    picture->color_trc = tags.Transfer;
    picture->colorspace = tags.Matrix;
    picture->color_range = tags.Range;
    return picture;
}

/// The red, green and blue levels of a picture's middle pixel.
using Levels = std::array<int, 3>;

Levels MiddleLevels(const Texture& shown) {
    const Pixel pixel = shown.Pixels()[shown.Pixels().size() / 2];
    return {pixel.R, pixel.G, pixel.B};
}

TEST(PictureConverter, AnyTagsOnAnyFormatGiveSaneGreysAndEachPictureItsOwnConversion) {
    // Tags of high dynamic range or BT.2020 on 8 bits, on full range, on RGB and grey formats, with contradictory,
    // reserved or unconverted values beside them. Whatever they say, a grey stays grey, black stays black and lighter
    // input shows lighter; and a converter that turned pictures of other tags before gives each what a fresh one would.
    const struct {
        const char* What;
        AVPixelFormat Format;
        Tags Tagged;
    } cases[] = {
        {"standard", AV_PIX_FMT_YUV420P, {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG}},
        {"standard, 10 bits", AV_PIX_FMT_YUV420P10LE, {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709}},
        {"HLG on 8 bits",
         AV_PIX_FMT_YUV420P,
         {AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG}},
        {"PQ on 8 bits of full range",
         AV_PIX_FMT_NV12,
         {AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_JPEG}},
        {"PQ", AV_PIX_FMT_P010LE, {AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG}},
        {"HLG on RGB", AV_PIX_FMT_RGB24, {AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67, AVCOL_SPC_RGB, AVCOL_RANGE_MPEG}},
        {"PQ on planes of RGB", AV_PIX_FMT_GBRP10LE, {AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_RGB}},
        {"PQ on RGB with alpha", AV_PIX_FMT_RGBA, {AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_RGB}},
        {"BT.2020 on RGB", AV_PIX_FMT_RGB48LE, {AVCOL_PRI_BT2020, AVCOL_TRC_BT2020_10, AVCOL_SPC_RGB}},
        {"HLG on grey", AV_PIX_FMT_GRAY10LE, {AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67}},
        {"HLG with BT.709's primaries and the YCgCo matrix",
         AV_PIX_FMT_YUV420P10LE,
         {AVCOL_PRI_BT709, AVCOL_TRC_ARIB_STD_B67, AVCOL_SPC_YCGCO, AVCOL_RANGE_MPEG}},
        {"PQ with the ICtCp matrix", AV_PIX_FMT_YUV420P10LE, {AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_ICTCP}},
        {"BT.2020 of constant luminance",
         AV_PIX_FMT_YUV420P10LE,
         {AVCOL_PRI_BT2020, AVCOL_TRC_BT2020_12, AVCOL_SPC_BT2020_CL}},
        {"reserved", AV_PIX_FMT_YUV420P10LE, {AVCOL_PRI_RESERVED, AVCOL_TRC_RESERVED, AVCOL_SPC_RESERVED}},
        {"of Display P3 and a logarithmic curve",
         AV_PIX_FMT_YUV420P10LE,
         {AVCOL_PRI_SMPTE432, AVCOL_TRC_LOG, AVCOL_SPC_CHROMA_DERIVED_NCL}},
        {"of linear light", AV_PIX_FMT_YUV420P, {AVCOL_PRI_BT470M, AVCOL_TRC_LINEAR, AVCOL_SPC_FCC}},
    };
    const test::TestPlatform platform;
    PictureConverter reused;
    for (const PictureLayout layout : {PictureLayout{64, 32}, PictureLayout{30, 40, true, true, false}}) {
        for (const auto& [what, format, tags] : cases) {
            SCOPED_TRACE(testing::Message() << what << (layout.Transposed ? ", turned" : ""));
            int darker = -1;
            for (const double light : {0.0, 0.3, 0.6, 1.0}) {
                const ffmpeg::Owned<AVFrame> picture = Flat(format, light, {0.5, 0.5}, tags);
                const Texture shown = reused.Convert(*picture, layout);
                ASSERT_TRUE(shown);
                PictureConverter fresh;
                EXPECT_TRUE(std::ranges::equal(shown.Pixels(), fresh.Convert(*picture, layout).Pixels())) << light;
                const Pixel pixel = shown.Pixels()[shown.Pixels().size() / 2];
                EXPECT_LE(std::max({pixel.R, pixel.G, pixel.B}) - std::min({pixel.R, pixel.G, pixel.B}), 2) << light;
                EXPECT_EQ(pixel.A, 255) << light;
                EXPECT_TRUE(light > 0 || pixel.G <= 1) << "black shows as " << int{pixel.G};
                EXPECT_GT(pixel.G, darker) << light;
                darker = pixel.G;
            }
        }
    }
}

TEST(PictureConverter, ThreadsOfTheScalerGiveThePixelsOfOne) {
    // Noise, so that every pixel depends on its own samples, in the formats of webcams and videos, at a size of whole
    // groups of pixels written in place, at odd sizes, scaled and turned.
    const test::TestPlatform platform;
    for (const AVPixelFormat format :
         {AV_PIX_FMT_YUYV422, AV_PIX_FMT_UYVY422, AV_PIX_FMT_NV12, AV_PIX_FMT_NV21, AV_PIX_FMT_YUV420P,
          AV_PIX_FMT_YUV422P, AV_PIX_FMT_GRAY8, AV_PIX_FMT_BGR0, AV_PIX_FMT_P010LE}) {
        for (const auto& [width, height] : {std::pair(320, 180), std::pair(201, 121), std::pair(333, 78)}) {
            auto picture = ffmpeg::NewPicture(format, width, height);
            unsigned noise = 1;
            for (AVBufferRef* buffer : picture->buf)
                for (std::size_t at = 0; buffer && at < buffer->size; ++at)
                    buffer->data[at] = static_cast<std::uint8_t>((noise = noise * 1103515245 + 12345) >> 16);
            for (const PictureLayout layout : {PictureLayout{width, height}, PictureLayout{width / 2, height / 3},
                                               PictureLayout{width, height, true, true, false}}) {
                SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(format) << ' ' << width << 'x' << height
                                                << " shown " << layout.ScaledWidth << 'x' << layout.ScaledHeight
                                                << (layout.Transposed ? ", turned" : ""));
                PictureConverter one;
                PictureConverter four(4);
                const Texture alone = one.Convert(*picture, layout);
                ASSERT_TRUE(alone);
                EXPECT_TRUE(std::ranges::equal(alone.Pixels(), four.Convert(*picture, layout).Pixels()));
            }
        }
    }
}

TEST(PictureConverter, RgbShownAtHalfItsWidthOrLessKeepsItsColourUpToItsLastColumn) {
    // A face's tone in rows of odd widths, with other colours in the bytes past them, as a decoder's padding may hold;
    // packed RGB without alpha is copied by the scaler into memory of its own, whose padding nothing writes.
    constexpr std::array<int, 3> Tone{200, 140, 110};
    const struct {
        int Width;
        int Height;
        PictureLayout Layout;
    } sizes[] = {{201, 121, {100, 40}}, {333, 78, {111, 26, true}}};
    const test::TestPlatform platform;
    for (const AVPixelFormat format : {AV_PIX_FMT_RGB24, AV_PIX_FMT_BGR24, AV_PIX_FMT_RGBA, AV_PIX_FMT_ARGB,
                                       AV_PIX_FMT_BGR0, AV_PIX_FMT_RGB0, AV_PIX_FMT_GBRP, AV_PIX_FMT_RGB48LE}) {
        for (const auto& [width, height, layout] : sizes) {
            SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(format) << ' ' << width << 'x' << height);
            auto picture = ffmpeg::NewPicture(format, width, height);
            for (AVBufferRef* buffer : picture->buf)
                if (buffer)
                    std::memset(buffer->data, 0, buffer->size);
            const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
            for (int component = 0; component < described->nb_components; ++component) {
                const double share = component < 3 ? Tone.at(component) / 255.0 : 1;
                const auto value =
                    static_cast<std::uint16_t>(std::lround(share * ((1 << described->comp[component].depth) - 1)));
                const std::vector<std::uint16_t> row(static_cast<std::size_t>(width), value);
                for (int y = 0; y < height; ++y)
                    av_write_image_line(row.data(), picture->data, picture->linesize, described, 0, y, component,
                                        width);
            }
            std::array<int, 4> bytesARow{};
            ASSERT_GE(av_image_fill_linesizes(bytesARow.data(), format, width), 0);
            for (int plane = 0; plane < av_pix_fmt_count_planes(format); ++plane)
                for (int y = 0; y < height; ++y)
                    for (int x = bytesARow.at(plane); x < picture->linesize[plane]; ++x)
                        picture->data[plane][std::ptrdiff_t{y} * picture->linesize[plane] + x] =
                            static_cast<std::uint8_t>(x * 89 + y);
            PictureConverter converter;
            const Texture shown = converter.Convert(*picture, layout);
            ASSERT_TRUE(shown);
            const auto off = std::ranges::find_if(shown.Pixels(), [&](const Pixel& pixel) {
                return std::abs(pixel.R - Tone[0]) > 1 || std::abs(pixel.G - Tone[1]) > 1 ||
                       std::abs(pixel.B - Tone[2]) > 1;
            });
            EXPECT_EQ(off, shown.Pixels().end()) << "pixel " << off - shown.Pixels().begin() << " shows " << int{off->R}
                                                 << ',' << int{off->G} << ',' << int{off->B};
        }
    }
}

TEST(PictureConverter, VideoColoursShowTheLevelsOfTheirMatrixAndRangeWhateverTheirDepthAndChromasWidth) {
    // Pictures of one colour, as phones and cameras record them. The levels are worked out from the matrices, each to
    // be shown within a level: at 10 bits limited range has black at 64, white at 940 and no colour at 512, with 448
    // either side of it for the chroma's span, at 8 bits a quarter of each; full range spans the whole scale. Chroma of
    // the picture's width, of half its width and of half its height too, in planes or packed as cameras deliver it,
    // and pictures shown as stored, turned, scaled or widened, as pixels that are not square are, or of odd height, all
    // show them, and grey pictures their greys; so do colours of BT.2020's primaries or of sRGB's curve, which are
    // converted from 16 bits a channel, where a grey stays grey and white stays white.
    constexpr Tags Bt709{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG};
    constexpr Tags Bt601{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG};
    constexpr Tags FullBt709{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_JPEG};
    constexpr Tags FullBt601{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT470BG, AVCOL_RANGE_JPEG};
    constexpr Tags Bt2020{AVCOL_PRI_BT2020, AVCOL_TRC_BT2020_10, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG};
    constexpr Tags FullBt2020{AVCOL_PRI_BT2020, AVCOL_TRC_BT2020_10, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_JPEG};
    constexpr Tags Srgb{AVCOL_PRI_BT709, AVCOL_TRC_IEC61966_2_1, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG};
    const struct {
        const char* What;
        int Bits;
        Tags Tagged;
        std::array<int, 3> Samples;
        std::array<double, 3> Shown;
    } cases[] = {
        {"BT.709, limited, grey", 10, Bt709, {400, 512, 512}, {97.81, 97.81, 97.81}},
        {"BT.709, limited, white", 10, Bt709, {940, 512, 512}, {255, 255, 255}},
        {"BT.709, limited, a face's tone", 10, Bt709, {600, 450, 600}, {195.47, 147.61, 123.29}},
        {"BT.601, limited, a face's tone", 10, Bt601, {560, 440, 620}, {187.48, 129.49, 108.07}},
        // A picture of this size without a matrix named has BT.601's.
        {"no tags, a face's tone", 10, {}, {560, 440, 620}, {187.48, 129.49, 108.07}},
        {"BT.709, full, grey", 10, FullBt709, {800, 512, 512}, {199.41, 199.41, 199.41}},
        {"BT.709, full, a face's tone", 10, FullBt709, {600, 450, 600}, {184.10, 142.19, 120.88}},
        {"BT.601, full, a face's tone", 10, FullBt601, {560, 440, 620}, {177.33, 126.54, 107.79}},
        {"BT.2020, limited, grey", 10, Bt2020, {800, 512, 512}, {214.25, 214.25, 214.25}},
        {"BT.2020, limited, white", 10, Bt2020, {940, 512, 512}, {255, 255, 255}},
        {"BT.2020, limited, a face's tone", 10, Bt2020, {600, 450, 600}, {218.10, 137.01, 118.42}},
        {"sRGB, limited, white", 10, Srgb, {940, 512, 512}, {255, 255, 255}},
        {"8 bits, BT.709, limited, grey", 8, Bt709, {100, 128, 128}, {97.81, 97.81, 97.81}},
        {"8 bits, BT.709, limited, white", 8, Bt709, {235, 128, 128}, {255, 255, 255}},
        {"8 bits, BT.709, limited, black", 8, Bt709, {16, 128, 128}, {0, 0, 0}},
        {"8 bits, BT.709, limited, a face's tone", 8, Bt709, {150, 112, 150}, {195.47, 147.72, 122.23}},
        {"8 bits, BT.601, limited, a face's tone", 8, Bt601, {140, 110, 155}, {187.48, 129.49, 108.07}},
        {"8 bits, BT.709, full, grey", 8, FullBt709, {199, 128, 128}, {199, 199, 199}},
        {"8 bits, BT.601, full, a face's tone", 8, FullBt601, {140, 110, 155}, {177.85, 126.91, 108.10}},
        {"8 bits, BT.2020, limited, grey", 8, Bt2020, {200, 128, 128}, {214.25, 214.25, 214.25}},
        {"8 bits, BT.2020, full, grey", 8, FullBt2020, {199, 128, 128}, {199, 199, 199}},
        {"8 bits, BT.2020, full, white", 8, FullBt2020, {255, 128, 128}, {255, 255, 255}},
    };
    const struct {
        int Rows;
        PictureLayout Layout;
    } layouts[] = {{32, {64, 32}}, {32, {64, 32, true}}, {32, {48, 24}}, {32, {86, 32}}, {31, {64, 31}}};
    const test::TestPlatform platform;
    for (const AVPixelFormat format :
         {AV_PIX_FMT_YUV444P10LE, AV_PIX_FMT_YUV422P10LE, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_P010LE, AV_PIX_FMT_YUV444P,
          AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV420P, AV_PIX_FMT_NV12, AV_PIX_FMT_NV21, AV_PIX_FMT_YUYV422,
          AV_PIX_FMT_UYVY422, AV_PIX_FMT_GRAY8}) {
        const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
        const int bits = described->comp[0].depth;
        for (const auto& [rows, layout] : layouts) {
            for (const auto& [what, depth, tags, samples, shown] : cases) {
                const bool grey = samples[1] == 1 << (bits - 1) && samples[2] == samples[1];
                if (depth != bits || (described->nb_components == 1 && !grey))
                    continue;
                const auto share = [bits](int sample) { return sample / double((1 << bits) - 1); };
                const ffmpeg::Owned<AVFrame> picture =
                    Flat(format, share(samples[0]), {share(samples[1]), share(samples[2])}, tags, 1, rows);
                SCOPED_TRACE(testing::Message()
                             << av_get_pix_fmt_name(format) << ", " << what << ", shown " << layout.ShownWidth() << "x"
                             << layout.ShownHeight() << (layout.Transposed ? " turned" : ""));
                PictureConverter converter;
                const Texture converted = converter.Convert(*picture, layout);
                ASSERT_TRUE(converted);
                const Levels levels = MiddleLevels(converted);
                for (int channel = 0; channel < 3; ++channel)
                    EXPECT_LT(std::abs(levels[channel] - shown[channel]), 1) << "channel " << channel;
            }
        }
    }
}

TEST(PictureConverter, SamplesBeyondLimitedRangeShowEachChannelClampedToBlackAndWhite) {
    // Cameras record luma above white and below black, with chroma up to the ends of its scale. Each channel shows the
    // level that the samples stand for, clamped: where it lies beyond white, as blue does for luma above white with
    // strong blue, it shows white and never black. Within three levels, which the scaler's tables for 4:4:0 keep to, in
    // every layout of chroma and of bits that the scaler converts, shown as stored, turned, scaled or widened, and of
    // odd height or width. The samples are on the scale of 8 bits, 255 standing for the largest of the format's.
    constexpr std::array<std::array<int, 3>, 6> Samples{
        {{235, 255, 128}, {255, 255, 128}, {254, 240, 16}, {255, 255, 255}, {0, 255, 255}, {0, 0, 0}}};
    const struct {
        test::LumaMatrix Matrix;
        Tags Tagged;
    } matrices[] = {
        {test::LumaMatrix::Bt601, {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT470BG, AVCOL_RANGE_MPEG}},
        {test::LumaMatrix::Bt709, {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709, AVCOL_RANGE_MPEG}},
        // BT.2020's matrix on BT.709's primaries, as a webcam that names its matrix alone is shown.
        {test::LumaMatrix::Bt2020, {AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT2020_NCL, AVCOL_RANGE_MPEG}}};
    const struct {
        int Rows;
        int Columns;
        PictureLayout Layout;
    } layouts[] = {{32, 64, {64, 32}}, {32, 64, {64, 32, true, true}},
                   {32, 64, {48, 24}}, {32, 64, {86, 32}},
                   {31, 64, {64, 31}}, {32, 63, {63, 32}}};
    const test::TestPlatform platform;
    for (const AVPixelFormat format :
         {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV440P, AV_PIX_FMT_YUV411P,
          AV_PIX_FMT_YUVA420P, AV_PIX_FMT_NV12, AV_PIX_FMT_NV21, AV_PIX_FMT_NV24, AV_PIX_FMT_YUYV422,
          AV_PIX_FMT_UYVY422, AV_PIX_FMT_YUV420P10LE, AV_PIX_FMT_YUV444P12LE, AV_PIX_FMT_P010LE, AV_PIX_FMT_Y210LE}) {
        const int bits = av_pix_fmt_desc_get(format)->comp[0].depth;
        const auto code = [bits](int eightBit) { return eightBit == 255 ? (1 << bits) - 1 : eightBit << (bits - 8); };
        const auto share = [bits](int sample) { return sample / double((1 << bits) - 1); };
        const auto onEightBits = [bits](int sample) { return static_cast<float>(sample) / float(1 << (bits - 8)); };
        for (const auto& [rows, columns, layout] : layouts) {
            for (const auto& [matrix, tags] : matrices) {
                PictureConverter converter;
                for (const auto& samples : Samples) {
                    const std::array<int, 3> coded{code(samples[0]), code(samples[1]), code(samples[2])};
                    const test::Rgb stands = test::FromYuv(
                        {onEightBits(coded[0]), onEightBits(coded[1]), onEightBits(coded[2])}, matrix, false);
                    SCOPED_TRACE(testing::Message()
                                 << av_get_pix_fmt_name(format) << ", matrix " << tags.Matrix << ", samples "
                                 << coded[0] << ',' << coded[1] << ',' << coded[2] << ", " << columns << 'x' << rows
                                 << " shown " << layout.ShownWidth() << 'x' << layout.ShownHeight()
                                 << (layout.Transposed ? " turned" : ""));
                    const Texture shown = converter.Convert(
                        *Flat(format, share(coded[0]), {share(coded[1]), share(coded[2])}, tags, 1, rows, columns),
                        layout);
                    ASSERT_TRUE(shown);
                    const Levels levels = MiddleLevels(shown);
                    for (int channel = 0; channel < 3; ++channel)
                        EXPECT_NEAR(levels.at(channel), std::clamp(stands.at(channel), 0.f, 255.f), 3)
                            << "channel " << channel;
                }
            }
        }
    }
}

/// A stored video's picture of noise within the samples' range: luma of 16 to 235 and chroma of 16 to 240 at limited
/// range, anything at full range.
ffmpeg::Owned<AVFrame> StoredNoise(AVPixelFormat format, int width, int height, AVColorSpace matrix, bool fullRange) {
    auto picture = ffmpeg::NewPicture(format, width, height);
    picture->colorspace = matrix;
    picture->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
    const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
    unsigned noise = 1;
    for (int plane = 0; plane < av_pix_fmt_count_planes(format); ++plane) {
        const bool chroma = plane == 1 || plane == 2;
        const int span = fullRange || plane == 3 ? 256 : chroma ? 225 : 220;
        const int lowest = fullRange || plane == 3 ? 0 : 16;
        for (int y = 0; y < (chroma ? height >> described->log2_chroma_h : height); ++y)
            for (int x = 0; x < (chroma ? width >> described->log2_chroma_w : width); ++x)
                picture->data[plane][std::ptrdiff_t{y} * picture->linesize[plane] + x] =
                    static_cast<std::uint8_t>(lowest + ((noise = noise * 1103515245 + 12345) >> 16) % span);
    }
    return picture;
}

TEST(PictureConverter, StoredVideosShowEveryToneAtItsLevelsRoundedToTheNearest) {
    // Planar 8-bit 4:2:0 and 4:2:2, as stored videos are, with blocks of 8 x 8 pixels of a tone each: the textbook's
    // levels of each tone's samples, from its matrix's shares of red and blue, are shown rounded to the nearest.
    const struct {
        const char* What;
        AVColorSpace Matrix;
        bool FullRange;
        double Red;
        double Blue;
    } matrices[] = {{"limited BT.601", AVCOL_SPC_BT470BG, false, 0.299, 0.114},
                    {"limited BT.709", AVCOL_SPC_BT709, false, 0.2126, 0.0722},
                    {"full BT.601", AVCOL_SPC_BT470BG, true, 0.299, 0.114},
                    {"full BT.709", AVCOL_SPC_BT709, true, 0.2126, 0.0722}};
    constexpr std::array<int, 6> Lumas{16, 60, 100, 140, 190, 235};
    constexpr std::array<std::array<int, 2>, 6> Chromas{
        {{128, 128}, {110, 155}, {113, 150}, {96, 140}, {150, 112}, {140, 100}}};
    constexpr int Block = 8;
    constexpr int Width = Block * int{Lumas.size()};
    constexpr int Height = Block * int{Chromas.size()};
    const test::TestPlatform platform;
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVA420P}) {
        const AVPixFmtDescriptor* described = av_pix_fmt_desc_get(format);
        for (const auto& [what, matrix, fullRange, red, blue] : matrices) {
            SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(format) << ", " << what);
            auto picture = ffmpeg::NewPicture(format, Width, Height);
            picture->colorspace = matrix;
            picture->color_range = fullRange ? AVCOL_RANGE_JPEG : AVCOL_RANGE_MPEG;
            for (int y = 0; y < Height; ++y) {
                for (int x = 0; x < Width; ++x) {
                    const std::array<int, 2> chroma = Chromas.at(y / Block);
                    picture->data[0][y * picture->linesize[0] + x] = static_cast<std::uint8_t>(Lumas.at(x / Block));
                    for (int plane = 1; plane <= 2; ++plane)
                        picture->data[plane][(y >> described->log2_chroma_h) * picture->linesize[plane] + x / 2] =
                            static_cast<std::uint8_t>(chroma.at(plane - 1));
                    if (format == AV_PIX_FMT_YUVA420P)
                        picture->data[3][y * picture->linesize[3] + x] = static_cast<std::uint8_t>(x * 5);
                }
            }
            PictureConverter converter;
            const Texture shown = converter.Convert(*picture, {Width, Height});
            ASSERT_TRUE(shown);
            // Turned a quarter round clockwise, as a phone's portrait video is shown: the stored picture's left column
            // becomes the top row.
            const Texture turned = converter.Convert(*picture, {Width, Height, true, true});
            ASSERT_TRUE(turned);
            for (int y = Block / 2; y < Height; y += Block) {
                for (int x = Block / 2; x < Width; x += Block) {
                    const double luma = fullRange ? Lumas.at(x / Block) / 255.0 : (Lumas.at(x / Block) - 16) / 219.0;
                    const double chromaSpan = fullRange ? 255.0 : 224.0;
                    const double r = luma + 2 * (1 - red) * (Chromas.at(y / Block)[1] - 128) / chromaSpan;
                    const double b = luma + 2 * (1 - blue) * (Chromas.at(y / Block)[0] - 128) / chromaSpan;
                    const double g = (luma - red * r - blue * b) / (1 - red - blue);
                    const std::array<double, 3> hand{r, g, b};
                    for (const auto& [how, pixel] :
                         {std::pair("upright", shown.Pixels()[static_cast<std::size_t>(Height - 1 - y) * Width + x]),
                          std::pair(
                              "turned",
                              turned.Pixels()[static_cast<std::size_t>(Width - 1 - x) * Height + (Height - 1 - y)])}) {
                        const std::array<int, 3> levels{pixel.R, pixel.G, pixel.B};
                        for (int channel = 0; channel < 3; ++channel)
                            EXPECT_LE(std::abs(levels.at(channel) - std::clamp(hand.at(channel) * 255, 0.0, 255.0)),
                                      0.51)
                                << "luma " << Lumas.at(x / Block) << ", chroma " << Chromas.at(y / Block)[0] << ','
                                << Chromas.at(y / Block)[1] << ", channel " << channel << ", " << how;
                        EXPECT_EQ(pixel.A, format == AV_PIX_FMT_YUVA420P ? x * 5 : 255);
                    }
                }
            }
        }
    }
}

TEST(PictureConverter, StoredVideosPlaceTheirChromaWhereTheScalerPlacesChromaOfTheFullWidth) {
    // Noise, so that every pixel shows where its chroma comes from, against the scaler's exactly rounded conversion
    // of chroma brought to the full width first, which every other format of half-width chroma takes. A frame of
    // 720 lines is converted in bands; the small one shows the edges.
    const test::TestPlatform platform;
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P}) {
        for (const auto& [width, height] : {std::pair(1280, 720), std::pair(202, 120)}) {
            for (const bool fullRange : {false, true}) {
                SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(format) << ' ' << width << 'x' << height
                                                << (fullRange ? ", full range" : ", limited range"));
                const auto picture = StoredNoise(format, width, height, AVCOL_SPC_BT709, fullRange);
                PictureConverter converter;
                const Texture shown = converter.Convert(*picture, {width, height});
                ASSERT_TRUE(shown);

                const ffmpeg::Owned<SwsContext> scaler = ffmpeg::Own(
                    sws_getContext(width, height, format, width, height, AV_PIX_FMT_RGBA,
                                   SWS_BILINEAR | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT, nullptr, nullptr, nullptr));
                ASSERT_TRUE(scaler);
                const int* matrix = sws_getCoefficients(SWS_CS_ITU709);
                sws_setColorspaceDetails(scaler.get(), matrix, fullRange ? 1 : 0, matrix, 1, 0, 1 << 16, 1 << 16);
                std::vector<Pixel> expected(static_cast<std::size_t>(width) * height);
                // Bottom-up, as a texture's rows are.
                const std::array<std::uint8_t*, 4> planes{
                    reinterpret_cast<std::uint8_t*>(expected.data() + static_cast<std::size_t>(height - 1) * width)};
                const std::array<int, 4> strides{-width * int{sizeof(Pixel)}};
                ASSERT_GT(
                    sws_scale(scaler.get(), picture->data, picture->linesize, 0, height, planes.data(), strides.data()),
                    0);
                int worst = 0;
                for (std::size_t at = 0; at < expected.size(); ++at) {
                    const Pixel got = shown.Pixels()[at];
                    const Pixel want = expected[at];
                    worst = std::max({worst, std::abs(got.R - want.R), std::abs(got.G - want.G),
                                      std::abs(got.B - want.B), std::abs(got.A - want.A)});
                }
                EXPECT_LE(worst, 1);
            }
        }
    }
}

TEST(PictureConverter, StoredVideosTurnedOrMirroredShowTheUprightPicturesPixelsTurned) {
    // Phones store portrait videos lying down, with a display matrix that turns or mirrors them. Each way of showing
    // noise gives exactly the upright picture's pixels, moved: the stored pixel at (column, row from the top) that
    // each shown pixel, counted from the shown picture's top left, comes from. A frame of 720 lines is converted in
    // bands; the small one shows the edges.
    const struct {
        const char* What;
        bool Transposed;
        bool MirroredLeftRight;
        bool MirroredTopBottom;
        std::pair<int, int> (*From)(int x, int y, int width, int height);
    } ways[] = {
        {"mirrored left to right", false, true, false,
         [](int x, int y, int width, int) { return std::pair(width - 1 - x, y); }},
        {"mirrored top to bottom", false, false, true,
         [](int x, int y, int, int height) { return std::pair(x, height - 1 - y); }},
        {"turned half round", false, true, true,
         [](int x, int y, int width, int height) { return std::pair(width - 1 - x, height - 1 - y); }},
        {"turned a quarter clockwise", true, true, false,
         [](int x, int y, int width, int) { return std::pair(y, width - 1 - x); }},
        {"turned a quarter anticlockwise", true, false, true,
         [](int x, int y, int, int height) { return std::pair(height - 1 - y, x); }},
        {"mirrored about the diagonal", true, false, false, [](int x, int y, int, int) { return std::pair(y, x); }},
        {"mirrored about the other diagonal", true, true, true,
         [](int x, int y, int width, int height) { return std::pair(height - 1 - y, width - 1 - x); }},
    };
    const test::TestPlatform platform;
    for (const AVPixelFormat format : {AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUVA420P}) {
        for (const auto& [width, height] : {std::pair(1280, 720), std::pair(202, 120)}) {
            for (const bool fullRange : {false, true}) {
                const auto picture = StoredNoise(format, width, height, AVCOL_SPC_BT709, fullRange);
                PictureConverter converter;
                const Texture upright = converter.Convert(*picture, {width, height});
                ASSERT_TRUE(upright);
                for (const auto& [what, transposed, leftRight, topBottom, from] : ways) {
                    SCOPED_TRACE(testing::Message() << av_get_pix_fmt_name(format) << ' ' << width << 'x' << height
                                                    << (fullRange ? ", full range, " : ", limited range, ") << what);
                    const PictureLayout layout{width, height, transposed, leftRight, topBottom};
                    const Texture shown = converter.Convert(*picture, layout);
                    ASSERT_TRUE(shown);
                    ASSERT_EQ(shown.Width(), layout.ShownWidth());
                    ASSERT_EQ(shown.Height(), layout.ShownHeight());
                    int moved = 0;
                    for (int y = 0; y < shown.Height(); ++y) {
                        for (int x = 0; x < shown.Width(); ++x) {
                            const auto [column, row] = from(x, y, shown.Width(), shown.Height());
                            const Pixel got =
                                shown.Pixels()[static_cast<std::size_t>(shown.Height() - 1 - y) * shown.Width() + x];
                            const Pixel want =
                                upright.Pixels()[static_cast<std::size_t>(height - 1 - row) * width + column];
                            moved += std::memcmp(&got, &want, sizeof(Pixel)) != 0;
                        }
                    }
                    EXPECT_EQ(moved, 0);
                }
            }
        }
    }
}

TEST(PictureConverter, DisplayP3AndTheSrgbCurveAreShownWithBt709sPrimaries) {
    // Pictures of one colour in 16-bit RGB. The levels are worked out from the standards' primaries and whites and the
    // curves: a value's light by its own curve, through the primaries' conversion to BT.709's, what lies outside BT.709
    // clipped, then encoded for a display of gamma 2.4. A grey of P3 stays grey; P3's half red is a stronger red of
    // BT.709's, with its green and blue below zero and clipped; a face's tone of P3 is redder and less blue.
    using Rgb = std::array<double, 3>;
    const struct {
        const char* What;
        AVColorPrimaries Primaries;
        AVColorTransferCharacteristic Transfer;
        Rgb Values;
        Levels Shown;
    } cases[] = {
        {"Display P3, grey", AVCOL_PRI_SMPTE432, AVCOL_TRC_IEC61966_2_1, {0.5, 0.5, 0.5}, {134, 134, 134}},
        {"Display P3, red", AVCOL_PRI_SMPTE432, AVCOL_TRC_IEC61966_2_1, {1, 0, 0}, {255, 0, 0}},
        {"Display P3, half red", AVCOL_PRI_SMPTE432, AVCOL_TRC_IEC61966_2_1, {0.5, 0, 0}, {146, 0, 0}},
        {"Display P3, a face's tone", AVCOL_PRI_SMPTE432, AVCOL_TRC_IEC61966_2_1, {0.8, 0.6, 0.5}, {216, 156, 130}},
        {"P3, grey", AVCOL_PRI_SMPTE432, AVCOL_TRC_BT709, {0.4, 0.4, 0.4}, {102, 102, 102}},
        {"P3, a face's tone", AVCOL_PRI_SMPTE432, AVCOL_TRC_BT709, {0.8, 0.6, 0.5}, {213, 150, 123}},
        // Its white of (0.314, 0.351) is brought to daylight's, so that a grey stays grey.
        {"P3 of cinema, grey", AVCOL_PRI_SMPTE431, AVCOL_TRC_BT709, {0.4, 0.4, 0.4}, {102, 102, 102}},
        {"P3 of cinema, red", AVCOL_PRI_SMPTE431, AVCOL_TRC_BT709, {0.6, 0, 0}, {163, 0, 0}},
        {"P3 of cinema, a face's tone", AVCOL_PRI_SMPTE431, AVCOL_TRC_BT709, {0.8, 0.6, 0.5}, {211, 150, 123}},
        // sRGB's curve is straight near black, where a display of gamma 2.4 is far darker.
        {"sRGB, grey", AVCOL_PRI_BT709, AVCOL_TRC_IEC61966_2_1, {0.5, 0.5, 0.5}, {134, 134, 134}},
        {"sRGB, near black", AVCOL_PRI_BT709, AVCOL_TRC_IEC61966_2_1, {0.02, 0.02, 0.02}, {17, 17, 17}},
        {"sRGB of no primaries named", AVCOL_PRI_UNSPECIFIED, AVCOL_TRC_IEC61966_2_1, {0.8, 0.6, 0.5}, {207, 158, 134}},
    };
    constexpr int Width = 32;
    constexpr int Height = 16;
    const test::TestPlatform platform;
    for (const auto& [what, primaries, transfer, values, shown] : cases) {
        SCOPED_TRACE(what);
        const ffmpeg::Owned<AVFrame> picture = ffmpeg::NewPicture(AV_PIX_FMT_RGB48LE, Width, Height);
        for (int y = 0; y < Height; ++y) {
            auto* row = reinterpret_cast<std::uint16_t*>(picture->data[0] + std::ptrdiff_t{y} * picture->linesize[0]);
            for (int x = 0; x < Width; ++x) {
                for (int channel = 0; channel < 3; ++channel)
                    row[x * 3 + channel] = static_cast<std::uint16_t>(std::lround(values[channel] * 65535));
            }
        }
        picture->color_primaries = primaries;
        picture->color_trc = transfer;
        picture->colorspace = AVCOL_SPC_RGB;
        PictureConverter converter;
        const Texture converted = converter.Convert(*picture, {Width, Height});
        ASSERT_TRUE(converted);
        const Levels levels = MiddleLevels(converted);
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_NEAR(levels[channel], shown[channel], 1) << "channel " << channel;
    }
}

TEST(PictureConverter, APictureKeepsItsAlphaWhateverItsColours) {
    // Pictures of alpha planes, which wide colours and high dynamic range are converted from too.
    const Tags tags[] = {{AVCOL_PRI_BT709, AVCOL_TRC_BT709, AVCOL_SPC_BT709},
                         {AVCOL_PRI_BT2020, AVCOL_TRC_BT2020_10, AVCOL_SPC_BT2020_NCL},
                         {AVCOL_PRI_BT2020, AVCOL_TRC_ARIB_STD_B67, AVCOL_SPC_BT2020_NCL},
                         {AVCOL_PRI_BT2020, AVCOL_TRC_SMPTE2084, AVCOL_SPC_RGB}};
    const test::TestPlatform platform;
    for (const AVPixelFormat format :
         {AV_PIX_FMT_YUVA420P, AV_PIX_FMT_YUVA444P10LE, AV_PIX_FMT_RGBA, AV_PIX_FMT_GBRAP}) {
        for (const Tags& tagged : tags) {
            for (const double cover : {0.0, 0.5, 1.0}) {
                SCOPED_TRACE(testing::Message()
                             << av_get_pix_fmt_name(format) << ", transfer " << tagged.Transfer << ", alpha " << cover);
                PictureConverter converter;
                const Texture shown = converter.Convert(*Flat(format, 0.5, {0.5, 0.5}, tagged, cover), {64, 32});
                ASSERT_TRUE(shown);
                const Pixel middle = shown.Pixels()[shown.Pixels().size() / 2];
                EXPECT_NEAR(middle.A, cover * 255, 1);
                EXPECT_FALSE(shown.IsOpaque());
            }
        }
    }
}

} // namespace
} // namespace quorvane::platform
