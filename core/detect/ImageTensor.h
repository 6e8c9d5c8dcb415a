// An image as the input of a channels-first network.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Parallel.h"
#include "core/image/Vec2.h"

#include <array>
#include <vector>

namespace quorvane {

/// The red, green and blue planes in turn, each with its top row first; a value is (byte / 255 - mean) / deviation.
std::vector<float> ToPlanarTensor(const FaceImage& image, const std::array<float, 3>& mean = {0, 0, 0},
                                  const std::array<float, 3>& deviation = {1, 1, 1});

/// The planes, as ToPlanarTensor lays them out with values byte / 255, of a `side` x `side` window onto `photo` that
/// puts buffer pixel (x, y) at window pixel `scale` * (x, y) + `offset`, in the same row order.
///
/// Each window pixel is the mean of the photo over its footprint (at least one photo pixel wide), so a shrunken window
/// does not alias and a magnified one is interpolated; the photo is transparent black outside. A window and the one of
/// a mirrored photo with the mirrored offset are mirror images. The rows are shared out on `parallel`, or cut on this
/// thread without one; the result is the same to the bit however they are shared.
std::vector<float> AreaWindowTensor(const FaceImage& photo, float scale, Vec2 offset, int side,
                                    Parallel* parallel = nullptr);

/// The same window turned by `angle` radians (counter-clockwise, with y up) about its middle, which shows buffer
/// point `centre` (in pixel-corner coordinates, origin at the corner of buffer pixel (0, 0)): window point
/// `middle + scale * R(angle) * (p - centre)` shows buffer point p, in the same coordinates. Unturned, it is the
/// AreaWindowTensor that does this.
///
/// Near enough, each window pixel is the mean of the photo under its turned footprint: the mean of `fine` x `fine`
/// points of it, each interpolated in the unturned average onto a grid `fine` times as dense. It changes smoothly with
/// the angle. With `fine` 2 it costs about two and a half times the unturned window; with 1, one point a pixel, a
/// third more than it, and it is a little softer. A window and the one of a mirrored photo with the mirrored centre
/// and the opposite angle are mirror images. Throws std::length_error for a grid of 2^31 values or more, 8 GB.
std::vector<float> TurnedWindowTensor(const FaceImage& photo, float scale, Vec2 centre, float angle, int side,
                                      int fine = 2, Parallel* parallel = nullptr);

} // namespace quorvane
