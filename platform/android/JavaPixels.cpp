/*
 * Converts between textures, stored bottom row first with red in the lowest byte, and Java's int
 * arrays, stored top row first with blue there. Both directions flip the rows and swap the two
 * channels.
 */
#include "platform/android/JavaPixels.h"

#include <bit>
#include <cstring>

namespace quorvane::platform::JavaPixels {

namespace {

static_assert(std::endian::native == std::endian::little, "a Pixel read as an int is 0xAABBGGRR");

// Alpha and green stay in place: 0xFF112233 becomes 0xFF332211. The mask after the right shift
// also removes the sign bits of an opaque pixel.
std::int32_t SwapRedAndBlue(std::int32_t pixel) {
    return (pixel & ~0x00FF00FF) | (pixel >> 16 & 0xFF) | (pixel & 0xFF) << 16;
}

} // namespace

JavaIntArray FromTexture(const Texture& texture) {
    JavaIntArray argbTopDown;
    argbTopDown.reserve(texture.Pixels().size());
    // Row by row, so that the frame crosses the memory bus only once.
    const std::size_t width = texture.Width();
    for (int bufferRow = texture.Height() - 1; bufferRow >= 0; --bufferRow) {
        argbTopDown.resize(argbTopDown.size() + width);
        const auto row = std::span(argbTopDown).last(width);
        std::memcpy(row.data(), &texture.Pixels()[bufferRow * width], row.size_bytes());
        for (std::int32_t& pixel : row)
            pixel = SwapRedAndBlue(pixel);
    }
    return argbTopDown;
}

Texture ToTexture(JavaIntArray argbTopDown, int width, int height) {
    if (width < 1 || height < 1 || argbTopDown.size() != static_cast<std::size_t>(width) * height)
        return {};
    const auto pixels = std::make_shared<JavaIntArray>(std::move(argbTopDown));
    // Rows are swapped in pairs, in place. With a height of 3 the middle row meets itself, and
    // fromUpper still lets each pixel be converted just once.
    for (std::ptrdiff_t top = 0, bottom = height - 1; top <= bottom; ++top, --bottom) {
        std::int32_t* upper = pixels->data() + top * width;
        std::int32_t* lower = pixels->data() + bottom * width;
        for (int x = 0; x < width; ++x) {
            const std::int32_t fromUpper = SwapRedAndBlue(upper[x]);
            upper[x] = SwapRedAndBlue(lower[x]);
            lower[x] = fromUpper;
        }
    }
    // Shares ownership with the vector, so the pixels live as long as the texture holds them.
    return {width, height, std::shared_ptr<const Pixel[]>(pixels, reinterpret_cast<const Pixel*>(pixels->data()))};
}

} // namespace quorvane::platform::JavaPixels
