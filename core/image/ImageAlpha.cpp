// The part of ImageUtils that deals with transparency.
#include "core/image/ImageUtils.h"

#include <algorithm>

namespace quorvane::ImageUtils {

namespace {

constexpr int Opaque = 255;

/// Every photo and video frame is asked, and nearly all are opaque: the alphas are gathered a block at a time by a
/// loop that the compiler vectorises, which a test that stops at the first transparent pixel would keep it from.
bool IsOpaque(std::span<const Rgba32> pixels) {
    constexpr std::size_t Block = 1024;
    for (std::size_t start = 0; start < pixels.size(); start += Block) {
        const std::span<const Rgba32> block = pixels.subspan(start, std::min(Block, pixels.size() - start));
        std::uint8_t all = Opaque;
        for (const Rgba32 pixel : block)
            all &= pixel.A;
        if (all != Opaque)
            return false;
    }
    return true;
}

} // namespace

FaceImage OnWhite(const FaceImage& picture) {
    const std::span<const Rgba32> pixels = picture.Pixels();
    if (IsOpaque(pixels))
        return picture;
    FaceImage laid = FaceImage::Uninitialized(picture.Width(), picture.Height());
    std::ranges::transform(pixels, laid.Pixels().begin(), [](Rgba32 pixel) {
        const int cover = pixel.A;
        const auto blend = [&](std::uint8_t channel) {
            return static_cast<std::uint8_t>((channel * cover + Opaque * (Opaque - cover) + Opaque / 2) / Opaque);
        };
        return Rgba32(blend(pixel.R), blend(pixel.G), blend(pixel.B), Opaque);
    });
    return laid;
}

} // namespace quorvane::ImageUtils
