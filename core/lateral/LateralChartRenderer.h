// The profile chart that is painted into the right side of a profile crop.
#pragma once

#include "core/image/FaceImage.h"
#include "core/lateral/LateralAnalyzer.h"

#include <array>
#include <string_view>

namespace quorvane::LateralChartRenderer {

/// In the order of LateralAnalyzer::Result::LateralLandmarks.
inline constexpr std::array<std::string_view, 6> LandmarkNames{
    "Soft Tissue Glabella", "Soft Tissue Nasion", "Nasal Tip",
    "Subnasal Point",       "Mento Labial Point", "Soft Tissue Pogonion"};

/// Paints a white panel with the profile line, its labelled landmarks and a legend; nothing without a profile line.
void Overlay(FaceImage& image, const LateralAnalyzer::Result& result);

} // namespace quorvane::LateralChartRenderer
