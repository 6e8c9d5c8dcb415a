// Finds and mends the channels that the scaler's 8-bit RGB overflows to black. For this layer only.
#pragma once

#include "platform/video/FFmpeg.h"

#include <cstdint>

namespace quorvane::platform {

/// The scaler makes each channel of 8-bit RGB from a sum of 32 bits in which white is about 2^30, and a sum of 2^31 or
/// more, twice white, comes out as black rather than white. Blue of limited range reaches that, from luma at or above
/// white with blue chroma at or beyond the top of its range; red comes within a few levels of it at 12 bits, and full
/// range and green stay far below it. A picture whose samples cannot reach it needs nothing more; one whose samples
/// can is converted a second time at half the contrast, where no sum overflows, and MendOverflowed puts the
/// overflowed channels back to white.
class ScalerOverflow {
public:
    /// Of a picture that can never overflow.
    ScalerOverflow() = default;
    /// Of pictures of this format converted by the scaler's coefficients of this matrix, at this range.
    ScalerOverflow(int format, int matrix, bool fullRange);

    /// Whether the conversion of this picture, of the format given, may overflow: whether its largest luma and its
    /// largest chroma together reach twice white, less a margin for the scaler's rounding.
    [[nodiscard]] bool MayOverflow(const AVFrame& picture) const;

private:
    /// The level of a channel, where white is 255, from luma and chroma samples brought to 8 bits: `channel` 0 is blue
    /// and 1 red, the channels of the chroma components in turn.
    [[nodiscard]] double LevelOf(double luma, double chroma, int channel) const;

    const AVPixFmtDescriptor* _described = nullptr;
    /// What a step of each sample gives each channel, at the conversion's matrix and range.
    ffmpeg::ScalerShares _shares;
    /// Whether blue and red, in turn, can reach twice white from any samples of the format at all.
    bool _reachable[2] = {false, false};
};

/// Puts white into each channel of an RGBA picture of `width` × `height` pixels, rows `stride` bytes apart, that lies
/// below half where the same picture at half the contrast, rows `halfStride` bytes apart, is at least half: a channel
/// that the sums' overflow turned black.
void MendOverflowed(std::uint8_t* topRow, std::ptrdiff_t stride, const std::uint8_t* halfTopRow,
                    std::ptrdiff_t halfStride, int width, int height);

} // namespace quorvane::platform
