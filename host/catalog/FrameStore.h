// "frames.bin", the per-frame analysis of a video.
#pragma once

#include "host/video/VideoFrameData.h"

#include <cstdint>
#include <span>
#include <vector>

/// Little-endian 32-bit fields without padding.
///
///     header:  "QRNV", version, N records, frames per second, L landmarks, P head-pose values
///     record:  source frame (since version 2), millimetres per source pixel, P degrees, L pairs of x and y
namespace quorvane::FrameStore {

/// Version 3 has the records of version 2. It tells that their frames' aligned crops hold the landmarks with their
/// fractions of a pixel, whereas those of earlier files were shown, and so must still be shown, on whole pixels.
inline constexpr int Version = 3;

struct Contents {
    std::vector<VideoFrameData> Frames;
    float Fps = 0;
    /// Whether the landmarks keep their fractions in the aligned crops.
    bool CropsKeepFractions = true;
};

/// The first frame sets L and P. Other head poses are cut or padded with zeros to fit; a frame with fewer landmarks is
/// a std::invalid_argument.
[[nodiscard]] std::vector<std::uint8_t> Serialize(std::span<const VideoFrameData> frames, float fps);

/// Every frame has at least 98 landmarks. Throws CorruptFile; bytes after the last record are ignored.
[[nodiscard]] Contents Deserialize(std::span<const std::uint8_t> bytes);

} // namespace quorvane::FrameStore
