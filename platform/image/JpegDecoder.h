// JPEG photos read with the JPEG library itself, to the pixels that Qt's reader gives them, with fewer passes.
#pragma once

#include "platform/image/Texture.h"

#include <cstdint>
#include <optional>
#include <span>

namespace quorvane::platform::JpegDecoder {

/// The whole JPEG in `bytes`, in sRGB's colours where its ICC profile names others, upright by the EXIF orientation
/// that Qt reads for it and scaled as Qt's reader scales it so that no side exceeds `maxSize`: the same pixels, without
/// Qt's conversions to its own formats and back. Qt's decoder shrinks by the library's steps of an eighth and then
/// smooths to the size, and so does this. None, with nothing decoded, where the picture has more than `maxPixels`.
/// Nullopt for what is left to Qt's reader: colours stored as CMYK, and any file that the library refuses.
[[nodiscard]] std::optional<Texture> TryDecode(std::span<const std::uint8_t> bytes, int maxSize,
                                               std::int64_t maxPixels);

} // namespace quorvane::platform::JpegDecoder
