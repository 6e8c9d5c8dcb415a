#include "platform/image/PixelMemory.h"
#include "platform/image/QtImage.h"

#include <gtest/gtest.h>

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
            for (int x = 0; x < width * 4; ++x)
                row[x] = static_cast<uchar>(x * 3 + y * 11 + y / 256);
        }
        const Texture texture = FromQImage(picture);
        ASSERT_EQ(texture.Pixels().size(), static_cast<std::size_t>(width) * height);
        for (int y = 0; y < height; ++y)
            ASSERT_EQ(std::memcmp(texture.Pixels().data() + static_cast<std::size_t>(height - 1 - y) * width,
                                  picture.constScanLine(y), width * sizeof(Pixel)),
                      0)
                << width << " row " << y;
        EXPECT_TRUE(!large || reinterpret_cast<std::uintptr_t>(texture.Pixels().data()) % LargePage == 0);
    }
}

TEST(Texture, RefusesPixelsWhoseBytesCannotBeCounted) {
    // Each of these overflows the bytes or their rounding up to whole large pages, which once gave a pointer to too
    // little memory, or to none.
    constexpr std::size_t most = std::numeric_limits<std::size_t>::max();
    for (const std::size_t count : {most, most / sizeof(Pixel) + 1, most / sizeof(Pixel),
                                    (most - LargePage) / sizeof(Pixel) + 1, (most - 2 * LargePage) / sizeof(Pixel)})
        EXPECT_THROW(static_cast<void>(NewPixels(count)), std::bad_alloc) << count;
}

} // namespace
} // namespace quorvane::platform
