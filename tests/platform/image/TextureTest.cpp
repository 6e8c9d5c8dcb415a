/*
 * Turns QImages into Textures with FromQImage and checks what comes out: the order of the rows,
 * where the pixels lie in memory, how grey is widened and whether the texture counts as opaque.
 * The expected values come from the picture itself or from a second conversion by Qt. The last
 * test calls NewPixels directly, with counts that no memory could hold.
 */
#include "platform/image/PixelMemory.h"
#include "platform/image/QtImage.h"
#include "tests/support/TestPlatform.h"

#include <QColorSpace>
#include <gtest/gtest.h>

#include <algorithm>

#include <cstdint>
#include <cstring>
#include <limits>
#include <new>

namespace quorvane::platform {
namespace {

TEST(Texture, TakesAPicturesRowsBottomUpAndLaysALargeOneOnLargePages) {
    const struct {
        int Width;
        int Height;
        bool Large;
    } cases[] = {{5, 3, false}, {1024, 1029, true}};
    for (const auto& [width, height, large] : cases) {
        QImage picture(width, height, QImage::Format_RGBA8888);
        for (int y = 0; y < height; ++y) {
            auto* row = picture.scanLine(y);
            // The last term tells apart rows 256 apart, which y * 11 alone would make equal in a
            // byte: row 0 starts with 0, row 256 with 2816 + 1, which is stored as 1.
            for (int x = 0; x < width * 4; ++x)
                row[x] = static_cast<uchar>(x * 3 + y * 11 + y / 256);
        }
        const Texture texture = FromQImage(picture);
        ASSERT_EQ(texture.Pixels().size(), static_cast<std::size_t>(width) * height);
        // Row y of the picture is row height - 1 - y of the texture: of three rows of five pixels,
        // the picture's first starts at pixel 10.
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(std::memcmp(texture.Pixels().data() + static_cast<std::size_t>(height - 1 - y) * width,
                                  picture.constScanLine(y), width * sizeof(Pixel)),
                      0)
                << width << " row " << y;
        EXPECT_TRUE(!large || reinterpret_cast<std::uintptr_t>(texture.Pixels().data()) % LargePage == 0);
    }
}

TEST(Texture, WidensGreyAsQtConvertsItWhateverItsColourSpace) {
    // Every level, in rows enough for bands of their own.
    QImage grey(256, 300, QImage::Format_Grayscale8);
    // With 256 columns each row holds every level once, starting one level further on than the row
    // above: row 1 runs from 1 to 255 and ends with 0.
    for (int y = 0; y < grey.height(); ++y)
        for (int x = 0; x < grey.width(); ++x)
            grey.scanLine(y)[x] = static_cast<uchar>(x + y);
    const test::TestPlatform platform;
    for (const QColorSpace& space : {QColorSpace(), QColorSpace(QColorSpace::SRgb),
                                     QColorSpace(QColorSpace::SRgbLinear), QColorSpace(QColorSpace::AdobeRgb)}) {
        grey.setColorSpace(space);
        const Texture widened = FromQImage(grey);
        // Both textures pass through FromQImage, so the turning over of the rows cancels out and
        // only the widening is compared.
        const Texture converted = FromQImage(grey.convertToFormat(QImage::Format_RGBA8888));
        EXPECT_TRUE(std::ranges::equal(widened.Pixels(), converted.Pixels())) << space.description().toStdString();
        EXPECT_TRUE(widened.IsOpaque());
    }
}

TEST(Texture, KnowsAPictureOpaqueByItsFormatOrByTheAlphasItCopied) {
    // The pool copies a large picture's rows in bands: a pixel that is not quite opaque is found in any of them.
    const test::TestPlatform platform;
    constexpr int Width = 300;
    constexpr int Height = 400;
    const struct {
        QImage::Format Format;
        // A row of -1 leaves every pixel opaque, so that a format with alpha must be found opaque
        // by its values.
        int TransparentRow;
        bool Opaque;
    } cases[] = {{QImage::Format_RGB32, -1, true},
                 {QImage::Format_RGB888, -1, true},
                 {QImage::Format_ARGB32, -1, true},
                 {QImage::Format_RGBA8888, -1, true},
                 {QImage::Format_ARGB32, 0, false},
                 {QImage::Format_ARGB32, Height / 2, false},
                 {QImage::Format_RGBA8888, Height - 1, false},
                 {QImage::Format_Grayscale8, -1, true}};
    for (const auto& [format, transparentRow, opaque] : cases) {
        QImage picture(Width, Height, format);
        picture.fill(QColor(10, 20, 30));
        if (transparentRow >= 0)
            picture.setPixelColor(Width - 1, transparentRow, QColor(10, 20, 30, 254));
        const Texture texture = FromQImage(picture);
        EXPECT_EQ(texture.IsOpaque(), opaque) << format << " row " << transparentRow;
        // The flag must agree with a count over the pixels themselves.
        EXPECT_EQ(AllOpaque(texture.Pixels()), opaque) << format << " row " << transparentRow;
    }
    EXPECT_FALSE(Texture(1, 1, std::vector<Pixel>{{1, 2, 3, 255}}).IsOpaque()) << "nobody said so";
}

TEST(Texture, RefusesPixelsWhoseBytesCannotBeCounted) {
    // Each of these overflows the bytes or their rounding up to whole large pages, which once gave a pointer to too
    // little memory, or to none.
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    // With pixels of four bytes and a 64-bit size, most / 4 + 1 is 2^62, whose bytes wrap to 0;
    // most / 4 gives 2^64 - 4 bytes, which fit but wrap when rounded up.
    for (const std::size_t count : {most, most / sizeof(Pixel) + 1, most / sizeof(Pixel),
                                    (most - LargePage) / sizeof(Pixel) + 1, (most - 2 * LargePage) / sizeof(Pixel)})
        EXPECT_THROW(static_cast<void>(NewPixels(count)), std::bad_alloc) << count;
}

} // namespace
} // namespace quorvane::platform
