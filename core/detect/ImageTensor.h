// An image as the input of a channels-first network.
#pragma once

#include "core/image/FaceImage.h"

#include <array>
#include <vector>

namespace quorvane {

/// The red, green and blue planes in turn, each with its top row first; a value is (byte / 255 - mean) / deviation.
std::vector<float> ToPlanarTensor(const FaceImage& image, const std::array<float, 3>& mean = {0, 0, 0},
                                  const std::array<float, 3>& deviation = {1, 1, 1});

} // namespace quorvane
