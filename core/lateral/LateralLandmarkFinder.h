// Places the six soft-tissue landmarks on a sagittal profile, guided by the rows of the WFLW landmarks.
#pragma once

#include "core/image/Vec2.h"

#include <span>
#include <vector>

namespace quorvane::LateralLandmarkFinder {

// The order of the lateral landmarks.
inline constexpr int Glabella = 0;
inline constexpr int Nasion = 1;
inline constexpr int NasalTip = 2;
inline constexpr int Subnasal = 3;
inline constexpr int MentoLabial = 4;
inline constexpr int Pogonion = 5;
inline constexpr int LandmarkCount = 6;

/// Stands for a landmark that could not be placed.
inline constexpr Vec2 Unplaced{-1, -1};

/// The face looks left, so a small x juts forward and a large one lies deep. Answers six points in top-left pixels.
///
/// \param sagittalX, sagittalY               the profile line, top row first, with `shiftX` taken off every x
/// \param maxIndices, minIndices, cornerIdxs positions on that line: the maxima and minima of x, and the corners
std::vector<Vec2> FindLateralLandmarks(std::span<const float> sagittalX, std::span<const float> sagittalY,
                                       std::span<const int> maxIndices, std::span<const int> minIndices,
                                       std::span<const int> cornerIdxs, int shiftX,
                                       std::span<const Vec2> landmarksFrontal);

} // namespace quorvane::LateralLandmarkFinder
