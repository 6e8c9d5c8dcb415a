// The image type of the analysis.
#pragma once

#include "core/image/Rgba32.h"

#include <atomic>
#include <cstddef>
#include <memory>
#include <span>
#include <vector>

namespace quorvane {

/// A pixel array and its size. Rows are stored bottom-up without padding: buffer row 0 is the bottom line of the
/// picture. Copies share the pixels; Clone() makes an independent image.
///
/// An image may also be known to be opaque, as whoever wrote its pixels knew, so that nobody need read them all to
/// find out. Writing through an image forgets it in that image alone, as copies that share the pixels are not told:
/// an image is written only where it is not shared.
class FaceImage {
public:
    /// An image without pixels, which is not valid.
    FaceImage() = default;
    FaceImage(const FaceImage& other)
        : _pixels(other._pixels), _width(other._width), _height(other._height), _knownOpaque(other.IsKnownOpaque()) {}
    FaceImage(FaceImage&& other) noexcept
        : _pixels(std::move(other._pixels)), _width(other._width), _height(other._height),
          _knownOpaque(other.IsKnownOpaque()) {}
    FaceImage& operator=(const FaceImage& other) {
        if (this == &other)
            return *this;
        _pixels = other._pixels;
        _width = other._width;
        _height = other._height;
        SetKnownOpaque(other.IsKnownOpaque());
        return *this;
    }
    FaceImage& operator=(FaceImage&& other) noexcept {
        _pixels = std::move(other._pixels);
        _width = other._width;
        _height = other._height;
        SetKnownOpaque(other.IsKnownOpaque());
        return *this;
    }
    ~FaceImage() = default;
    /// Takes over at least width x height pixels.
    FaceImage(std::vector<Rgba32> pixels, int width, int height);
    /// Shares width x height pixels; through the pointer's aliasing constructor they may live in any other object.
    FaceImage(std::shared_ptr<Rgba32[]> pixels, int width, int height);

    /// An image of which the caller is about to write every pixel.
    static FaceImage Uninitialized(int width, int height);
    static FaceImage Filled(int width, int height, Rgba32 color);
    /// A copy of the first width x height pixels.
    static FaceImage CopyOf(std::span<const Rgba32> pixels, int width, int height);
    FaceImage Clone() const;

    bool IsValid() const { return _pixels && _width > 0 && _height > 0; }
    int Width() const { return _width; }
    int Height() const { return _height; }

    /// Whether every pixel is known to be opaque. False says only that it is not known.
    bool IsKnownOpaque() const { return _knownOpaque.load(std::memory_order_relaxed); }
    /// Said by whoever has just made every pixel opaque.
    void SetKnownOpaque(bool opaque) { _knownOpaque.store(opaque, std::memory_order_relaxed); }

    /// All pixels; none when the image is not valid.
    std::span<Rgba32> Pixels() {
        // Threads that write bands of one image all come here: the mark is written only while it is set, so that
        // they do not take its cache line from each other at every row.
        if (IsKnownOpaque())
            SetKnownOpaque(false);
        return {_pixels.get(), PixelCount()};
    }
    std::span<const Rgba32> Pixels() const { return {_pixels.get(), PixelCount()}; }

    std::span<Rgba32> Row(int bufferRow) { return Pixels().subspan(RowStart(bufferRow), _width); }
    std::span<const Rgba32> Row(int bufferRow) const { return Pixels().subspan(RowStart(bufferRow), _width); }

    /// The row `topLeftY` lines below the top of the picture.
    std::span<Rgba32> RowFromTop(int topLeftY) { return Row(_height - 1 - topLeftY); }
    std::span<const Rgba32> RowFromTop(int topLeftY) const { return Row(_height - 1 - topLeftY); }

private:
    std::size_t RowStart(int bufferRow) const { return static_cast<std::size_t>(bufferRow) * _width; }
    std::size_t PixelCount() const { return IsValid() ? RowStart(_height) : 0; }

    std::shared_ptr<Rgba32[]> _pixels;
    int _width = 0;
    int _height = 0;
    /// Atomic, as the threads that write an image's bands may all forget it at once.
    std::atomic<bool> _knownOpaque{false};
};

} // namespace quorvane
