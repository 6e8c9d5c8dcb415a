// Textures to and from image files. Safe on any thread.
#pragma once

#include "platform/image/Texture.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <vector>

namespace quorvane::platform::ImageCodec {

/// Both throw std::runtime_error when the texture is none or cannot be encoded. A PNG is compressed in pieces on the
/// worker pool, on at most `threads` of its threads, the caller's among them, where that is positive: work beside
/// which it runs then keeps the cores that it needs.
std::vector<std::uint8_t> EncodePng(const Texture& texture, int threads = 0);
std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality);

/// None when the bytes are not a whole PNG.
[[nodiscard]] Texture DecodePng(std::span<const std::uint8_t> bytes);

/// The most pixels that a photo read by LoadPhoto may claim.
inline constexpr long long MaxPhotoPixels = 256'000'000;

struct ImageSize {
    int Width = 0;
    int Height = 0;
};
/// What the header of a PNG claims, read without decoding anything. None when there is no header to read.
[[nodiscard]] std::optional<ImageSize> PngSize(std::span<const std::uint8_t> bytes);

/// A photo in any format Qt reads, whatever its name says: in sRGB's colours where it names another colour space,
/// upright by its EXIF orientation and scaled down so that no side exceeds `maxSize`. None when the file is missing,
/// cut short, not an image, or claims an absurd size.
[[nodiscard]] Texture LoadPhoto(const std::filesystem::path& path, int maxSize);

} // namespace quorvane::platform::ImageCodec
