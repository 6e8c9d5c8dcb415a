// The part of ImageUtils that deals with transparency.
#include "core/image/ImageUtils.h"

#include <algorithm>

namespace quorvane::ImageUtils {

namespace {

constexpr int Opaque = 255;

/// Every photo and video frame is asked, and nearly all are opaque: the alphas are gathered by AND a block at a time,
/// by an indexed loop that the compiler vectorises, which neither a test that stops at the first transparent pixel nor
/// a loop over copies of the pixels would let it.
bool IsOpaque(std::span<const Rgba32> pixels) {
    constexpr std::size_t Block = 1024;
    const std::size_t count = pixels.size();
    for (std::size_t start = 0; start < count; start += Block) {
        const std::size_t end = std::min(count, start + Block);
        std::uint8_t all = Opaque;
        for (std::size_t i = start; i < end; ++i)
            all &= pixels[i].A;
        if (all != Opaque)
            return false;
    }
    return true;
}

} // namespace

FaceImage OnWhite(const FaceImage& picture) {
    const std::span<const Rgba32> pixels = picture.Pixels();
    if (picture.IsKnownOpaque() || IsOpaque(pixels))
        return picture;
    FaceImage laid = FaceImage::Uninitialized(picture.Width(), picture.Height());
    std::ranges::transform(pixels, laid.Pixels().begin(), [](Rgba32 pixel) {
        const int cover = pixel.A;
        const auto blend = [&](std::uint8_t channel) {
            return static_cast<std::uint8_t>((channel * cover + Opaque * (Opaque - cover) + Opaque / 2) / Opaque);
        };
        return Rgba32(blend(pixel.R), blend(pixel.G), blend(pixel.B), Opaque);
    });
    laid.SetKnownOpaque(true);
    return laid;
}

} // namespace quorvane::ImageUtils
