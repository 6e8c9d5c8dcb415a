// The warps that pull one point of a face up or down, as a palsy moves one side: in the photo, and on points.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"

namespace quorvane::bench {

/// The photo with the point `topLeft` pulled down by `drop` pixels (up, when negative), and its surroundings less the
/// farther they are, in a bell `sigma` pixels wide about where the point lands.
FaceImage Pulled(const FaceImage& photo, Vec2 topLeft, float drop, float sigma);

/// Where Pulled moves a point of the picture, both in top-left pixels: where the warp's sample of it lands.
Vec2 PulledPoint(Vec2 point, Vec2 topLeft, float drop, float sigma);

} // namespace quorvane::bench
