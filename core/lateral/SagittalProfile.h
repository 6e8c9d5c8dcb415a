// Separates a head from its background with the U²-Net network and traces its left edge.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "core/image/FaceImage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace quorvane::SagittalProfile {

inline constexpr int U2NetSize = 320;
inline constexpr int MorphKernelSize = 10;
/// Mask values above this, on the scale 0..255, are foreground.
inline constexpr int BinaryThreshold = 32;
inline constexpr std::array<float, 3> ImageNetMean{0.485f, 0.456f, 0.406f};
inline constexpr std::array<float, 3> ImageNetStd{0.229f, 0.224f, 0.225f};

/// One point for each row that holds a face pixel, top row first, in top-left pixels.
struct Profile {
    std::vector<int> X;
    std::vector<int> Y;
};

struct ShiftedProfile {
    /// Measured from the most forward point.
    std::vector<float> X;
    float Shift = 0;
};

/// One byte for each pixel of the photo, top row first: 0 for the face, 255 for the background. Gaps narrower than the
/// kernel are closed. Nothing when the network gives no whole mask.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> ProcessImage(IQuorvaneInference& inference,
                                                                    const FaceImage& photo);

/// The left-most face pixel of every row.
Profile ExtractSagittalProfile(std::span<const std::uint8_t> binaryTopLeft, int width, int height);

ShiftedProfile ShiftSagittalProfile(std::span<const int> sagittalX);

} // namespace quorvane::SagittalProfile
