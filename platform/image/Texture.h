// A picture that can be shown, encoded and shared.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace quorvane::platform {

/// Four bytes in this order in memory; alpha is not premultiplied.
struct Pixel {
    std::uint8_t R;
    std::uint8_t G;
    std::uint8_t B;
    std::uint8_t A;

    friend bool operator==(Pixel, Pixel) = default;
};

/// What the maker of a texture knew of its alphas: a decoder knows for nothing whether its format can hold any.
enum class Alphas : bool { Unknown, Opaque };

/// Pixels in rows from the bottom of the picture up. They never change, so copies share them, any thread may read
/// them, and they are released with the last copy. A default Texture is "none" and tests false.
class Texture {
public:
    Texture() = default;
    /// Throws std::invalid_argument unless both sizes are positive and there are width * height pixels.
    Texture(int width, int height, std::vector<Pixel> bottomUp, Alphas alphas = Alphas::Unknown);
    /// Shares width * height pixels, which nobody may change any more; they may live in any other object.
    Texture(int width, int height, std::shared_ptr<const Pixel[]> bottomUp, Alphas alphas = Alphas::Unknown);

    explicit operator bool() const { return _pixels != nullptr; }
    [[nodiscard]] int Width() const { return _width; }
    [[nodiscard]] int Height() const { return _height; }
    [[nodiscard]] std::span<const Pixel> Pixels() const {
        return {_pixels.get(), _pixels ? static_cast<std::size_t>(_width) * _height : 0};
    }

    /// Whether every pixel is known to be opaque. False says only that its maker did not know; AllOpaque then tells.
    [[nodiscard]] bool IsOpaque() const { return _alphas == Alphas::Opaque; }

    /// A filtered copy, stretched to this size.
    [[nodiscard]] Texture Scaled(int width, int height) const;

    /// Whether both are the same texture, not merely equal pictures.
    friend bool operator==(const Texture&, const Texture&) = default;

private:
    int _width = 0;
    int _height = 0;
    std::shared_ptr<const Pixel[]> _pixels;
    Alphas _alphas = Alphas::Unknown;
};

/// Whether every pixel is opaque, by a pass over them all.
[[nodiscard]] bool AllOpaque(std::span<const Pixel> pixels);

} // namespace quorvane::platform
