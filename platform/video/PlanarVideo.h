// Converts the pictures of stored videos, planar 8-bit 4:2:0 and 4:2:2, to RGBA. For this layer only.
#pragma once

#include "platform/loop/WorkerPool.h"
#include "platform/video/FFmpeg.h"

#include <cstdint>

namespace quorvane::platform {

/// Whether ConvertPlanarVideo converts pictures of this format and size: of even sizes, as stored videos are. At an odd
/// width the scaler spreads the chroma's samples a little wider than their pixels.
[[nodiscard]] bool IsPlanarVideo(int format, int width, int height);

/// How many bands of rows a picture of `width` × `height` pixels is shared out in over `pool`'s threads: about two
/// thirds of a millisecond of converting each, so that a picture of 1080 lines takes four; one without a pool.
[[nodiscard]] int BandsFor(int width, int height, const WorkerPool* pool);

/// Converts a picture that IsPlanarVideo takes, at its stored size, into RGBA rows from `topRow` on, `stride` bytes
/// apart, at the levels of its matrix and range rounded to the nearest. The chroma is placed where the scaler places
/// it when it brings chroma to the full width first, as for every other format. Bands of rows go to `pool`'s threads
/// where there is one, with the same pixels as one thread.
void ConvertPlanarVideo(const AVFrame& picture, int matrix, bool fullRange, std::uint8_t* topRow, std::ptrdiff_t stride,
                        WorkerPool* pool);

} // namespace quorvane::platform
