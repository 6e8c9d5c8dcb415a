// The ways to make an image.
#include "core/image/FaceImage.h"

#include <algorithm>
#include <utility>

namespace quorvane {

// Every way of making an image ends in one shared block of pixels beside its size, and an empty
// vector or a size below 1 gives an image that is not valid.
FaceImage::FaceImage(std::vector<Rgba32> pixels, int width, int height) : _width(width), _height(height) {
    if (pixels.empty())
        return;
    // The vector moves to the heap and the pixel pointer shares its ownership, so the pixels are
    // taken over without a copy.
    const auto owner = std::make_shared<std::vector<Rgba32>>(std::move(pixels));
    _pixels = std::shared_ptr<Rgba32[]>(owner, owner->data());
}

FaceImage::FaceImage(std::shared_ptr<Rgba32[]> pixels, int width, int height)
    : _pixels(std::move(pixels)), _width(width), _height(height) {}

FaceImage FaceImage::Uninitialized(int width, int height) {
    if (width < 1 || height < 1)
        return {};
    return {std::make_unique_for_overwrite<Rgba32[]>(static_cast<std::size_t>(width) * height), width, height};
}

FaceImage FaceImage::Filled(int width, int height, Rgba32 color) {
    FaceImage image = Uninitialized(width, height);
    std::ranges::fill(image.Pixels(), color);
    // Set last, since Pixels() clears the mark.
    image.SetKnownOpaque(color.A == 255);
    return image;
}

FaceImage FaceImage::CopyOf(std::span<const Rgba32> pixels, int width, int height) {
    FaceImage image = Uninitialized(width, height);
    // `pixels` must hold at least width x height entries; a size below 1 copies none.
    std::ranges::copy(pixels.first(image.PixelCount()), image.Pixels().begin());
    return image;
}

FaceImage FaceImage::Clone() const {
    if (!IsValid())
        return *this;
    FaceImage copy = CopyOf(Pixels(), _width, _height);
    copy.SetKnownOpaque(IsKnownOpaque());
    return copy;
}

} // namespace quorvane
