#include "platform/image/Texture.h"

#include "platform/image/PixelMemory.h"
#include "platform/image/QtImage.h"
#include "platform/loop/FrameLoop.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>

namespace quorvane::platform {

namespace {

/// Fewer rows than this are not worth a thread of their own.
constexpr int RowsABand = 16;

constexpr std::uint8_t Opaque = 255;

/// The alphas gathered by AND, in an indexed loop that the compiler vectorises: a test that stopped at the first
/// transparent pixel would take them one at a time.
std::uint8_t AndedAlphas(std::span<const Pixel> pixels) {
    std::uint8_t all = Opaque;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        all &= pixels[i].A;
    return all;
}

} // namespace

bool AllOpaque(std::span<const Pixel> pixels) {
    constexpr std::size_t Block = 1024;
    for (std::size_t start = 0; start < pixels.size(); start += Block)
        if (AndedAlphas(pixels.subspan(start, std::min(Block, pixels.size() - start))) != Opaque)
            return false;
    return true;
}

Texture::Texture(int width, int height, std::vector<Pixel> bottomUp, Alphas alphas)
    : _width(width), _height(height), _alphas(alphas) {
    if (width < 1 || height < 1 || bottomUp.size() != static_cast<size_t>(width) * height)
        throw std::invalid_argument("A texture's pixels do not match its size.");
    const auto owner = std::make_shared<const std::vector<Pixel>>(std::move(bottomUp));
    _pixels = {owner, owner->data()};
}

Texture::Texture(int width, int height, std::shared_ptr<const Pixel[]> bottomUp, Alphas alphas)
    : _width(width), _height(height), _pixels(std::move(bottomUp)), _alphas(alphas) {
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

namespace {

void ReleaseImagePixels(void* pixels) {
    const std::unique_ptr<std::shared_ptr<Pixel[]>> owned(static_cast<std::shared_ptr<Pixel[]>*>(pixels));
}

/// A row of grey widened to opaque colour, as Qt converts it.
void Widen(const uchar* grey, Pixel* colour, std::size_t width) {
    for (std::size_t x = 0; x < width; ++x)
        colour[x] = {grey[x], grey[x], grey[x], Opaque};
}

} // namespace

QImage NewImage(int width, int height, QImage::Format format) {
    const int bytesPerPixel = QImage::toPixelFormat(format).bitsPerPixel() / 8;
    if (width < 1 || height < 1 || (bytesPerPixel != 1 && bytesPerPixel != 4))
        return {};
    const qsizetype bytesPerLine = (qsizetype{width} * bytesPerPixel + 3) / 4 * 4;
    try {
        auto pixels = std::make_unique<std::shared_ptr<Pixel[]>>(
            NewPixels(static_cast<std::size_t>(bytesPerLine / 4) * static_cast<std::size_t>(height)));
        QImage image(reinterpret_cast<uchar*>(pixels->get()), width, height, bytesPerLine, format, ReleaseImagePixels,
                     pixels.get());
        if (!image.isNull())
            static_cast<void>(pixels.release());
        return image;
    } catch (const std::bad_alloc&) {
        return {};
    }
}

Texture FromQImage(QImage image, PixelLife life) {
    // A format without alpha makes the picture opaque; the alphas of one with alpha are gathered as its rows are
    // copied, while they are in the cache, so that no one who asks later need read the whole picture again.
    const bool opaqueFormat = !image.hasAlphaChannel();
    // Opaque colour has a texture's bytes already, and grey is widened as it is copied: a converted copy would be
    // another picture's worth of malloc's memory.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    if (image.format() != QImage::Format_RGBX8888 && !grey)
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
    std::vector<std::uint8_t> bandAlphas(bands, Opaque);
    RunParts(pool, bands, [&](int band) {
        std::uint8_t alphas = Opaque;
        for (int row = height * band / bands; row < height * (band + 1) / bands; ++row) {
            Pixel* copy = bottomUp.get() + (height - 1 - row) * width;
            if (grey)
                Widen(image.constScanLine(row), copy, width);
            else
                std::memcpy(copy, image.constScanLine(row), width * sizeof(Pixel));
            if (!opaqueFormat)
                alphas &= AndedAlphas({copy, width});
        }
        bandAlphas[band] = alphas;
    });
    const bool opaque = std::ranges::all_of(bandAlphas, [](std::uint8_t alphas) { return alphas == Opaque; });
    return {image.width(), height, std::move(bottomUp), opaque ? Alphas::Opaque : Alphas::Unknown};
}

} // namespace quorvane::platform
