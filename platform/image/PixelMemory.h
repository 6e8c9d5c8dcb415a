// Where a picture's pixels are kept.
#pragma once

#include "platform/image/Texture.h"

#include <cstddef>
#include <memory>

namespace quorvane::platform {

/// What a picture's pixels are for: a picture made once, such as a photo, or a frame of a stream, such as the camera's,
/// whose successor of the same size comes a moment later and may take over the memory that it leaves.
enum class PixelLife { Picture, StreamFrame };

/// Memory for `count` pixels that the caller is about to write, released with the last copy of the pointer. A picture
/// of many pixels, such as a photo, is given whole 2 MB pages where the system allows them: the analysis reads its rows
/// far apart, and on small pages nearly every row read costs a page-table walk. Smaller pictures take no more memory
/// than their pixels, and neither do a stream's frames: a fresh mapping of their own would have the system clear each
/// frame's pages, and perhaps gather free memory for large ones, many times a second. Throws std::bad_alloc where
/// there is no memory for them.
[[nodiscard]] std::shared_ptr<Pixel[]> NewPixels(std::size_t count, PixelLife life = PixelLife::Picture);

/// The size of the pages that a picture of many pixels is laid on, to which its first pixel is aligned.
constexpr std::size_t LargePage = std::size_t{2} << 20;
/// Pictures of fewer bytes than this are not worth the rounding up to whole large pages.
constexpr std::size_t LargePagesFrom = std::size_t{4} << 20;

} // namespace quorvane::platform
