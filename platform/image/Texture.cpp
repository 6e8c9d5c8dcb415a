#include "platform/image/Texture.h"

#include "platform/image/PixelMemory.h"
#include "platform/image/QtImage.h"
#include "platform/loop/FrameLoop.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace quorvane::platform {

namespace {

/// Fewer rows than this are not worth a thread of their own.
constexpr int RowsABand = 16;

} // namespace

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

Texture FromQImage(QImage image, PixelLife life) {
    // Opaque colour has a texture's bytes already.
    if (image.format() != QImage::Format_RGBX8888)
        image.convertTo(QImage::Format_RGBA8888);
    if (image.isNull())
        return {};
    // The rows are copied in bands side by side, into memory that is not cleared first, as a photo's pictures are the
    // largest that the app makes.
    const auto width = static_cast<std::size_t>(image.width());
    const int height = image.height();
    std::shared_ptr<Pixel[]> bottomUp = NewPixels(width * height, life);
    WorkerPool* pool = FrameLoop::CurrentWorkers();
    const int bands = pool ? std::clamp(height / RowsABand, 1, pool->Width()) : 1;
    RunParts(pool, bands, [&](int band) {
        for (int row = height * band / bands; row < height * (band + 1) / bands; ++row)
            std::memcpy(bottomUp.get() + (height - 1 - row) * width, image.constScanLine(row), width * sizeof(Pixel));
    });
    return {image.width(), height, std::move(bottomUp)};
}

} // namespace quorvane::platform
