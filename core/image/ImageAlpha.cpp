// The part of ImageUtils that deals with transparency.
#include "core/image/ImageUtils.h"

#include <algorithm>

namespace quorvane::ImageUtils {

FaceImage OnWhite(const FaceImage& picture) {
    constexpr int Opaque = 255;
    const std::span<const Rgba32> pixels = picture.Pixels();
    if (std::ranges::all_of(pixels, [](Rgba32 pixel) { return pixel.A == Opaque; }))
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
