#include "platform/image/Texture.h"

#include "platform/image/QtImage.h"

#include <stdexcept>

namespace quorvane::platform {

Texture::Texture(int width, int height, std::vector<Pixel> bottomUp) : _width(width), _height(height) {
    if (width < 1 || height < 1 || bottomUp.size() != static_cast<size_t>(width) * height)
        throw std::invalid_argument("A texture's pixels do not match its size.");
    const auto owner = std::make_shared<const std::vector<Pixel>>(std::move(bottomUp));
    _pixels = {owner, owner->data()};
}

Texture::Texture(int width, int height, std::shared_ptr<const Pixel[]> bottomUp)
    : _width(width), _height(height), _pixels(std::move(bottomUp)) {
    if (width < 1 || height < 1 || !_pixels)
        throw std::invalid_argument("A texture needs pixels.");
}

Texture Texture::Scaled(int width, int height) const {
    return FromQImage(
        UpsideDownView(*this).scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation).mirrored());
}

QImage UpsideDownView(const Texture& texture) {
    return {reinterpret_cast<const uchar*>(texture.Pixels().data()), texture.Width(), texture.Height(),
            QImage::Format_RGBA8888};
}

QImage ToQImage(const Texture& texture) {
    // A picture of one row mirrors to itself, which would still point into the texture.
    return texture.Height() > 1 ? UpsideDownView(texture).mirrored() : UpsideDownView(texture).copy();
}

Texture FromQImage(QImage image) {
    image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    std::vector<Pixel> bottomUp;
    bottomUp.reserve(static_cast<size_t>(image.width()) * image.height());
    for (int row = image.height() - 1; row >= 0; --row) {
        const auto* first = reinterpret_cast<const Pixel*>(image.constScanLine(row));
        bottomUp.insert(bottomUp.end(), first, first + image.width());
    }
    return {image.width(), image.height(), std::move(bottomUp)};
}

} // namespace quorvane::platform
