// The pupil-aligned crop on which every frontal measure is taken.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Parallel.h"
#include "core/image/Vec2.h"

#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace quorvane {

/// A face that cannot be aligned. The message is meant for the user.
class CropError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// Scales and shifts a photo so that the right pupil lands on (380, 480) and the pupils lie 260 pixels apart.
namespace StyleGanCropper {

/// Where the crop lies in the scaled photo.
struct Placement {
    int ScaledWidth = 0;
    /// Crop pixels per photo pixel.
    float Scale = 0;
    /// The crop's top-left corner in the scaled photo.
    Vec2i Origin;

    /// Moves points of the photo into the crop, keeping their fractions of a pixel: a measure taken from them moves
    /// smoothly with the face, not in steps of a crop pixel.
    std::vector<Vec2> CropFromPhoto(std::span<const Vec2> points) const;
    /// The same points truncated to whole pixels, as crops were placed before fractions were kept.
    std::vector<Vec2> WholeCropFromPhoto(std::span<const Vec2> points) const;
};

/// How Crop moves a photo's points into the crop: about the photo's centre where it levels the photo, then placed.
struct PointMove {
    /// The pupils, left and right, that placed the crop.
    Vec2 Left, Right;
    Vec2 Centre;
    std::optional<float> TiltDeg;
    Placement Place;

    [[nodiscard]] std::vector<Vec2> operator()(std::span<const Vec2> points) const;
};

struct Result {
    /// 1024 x 1024, white where the photo does not reach.
    FaceImage Image;
    /// In top-left pixels of Image.
    std::vector<Vec2> Landmarks;
    /// Present when the photo was levelled.
    std::optional<float> RotationRad;
    /// None for a result that Crop did not make.
    std::optional<PointMove> Moves;
};

/// The placement that Crop uses when it does not level, or nothing for landmarks that Crop refuses.
[[nodiscard]] std::optional<Placement> TryPlace(std::span<const Vec2> landmarks, float yaw, int photoWidth);

/// Time and memory do not depend on the scale. Throws CropError when there are fewer than 98 landmarks, the pupils
/// coincide, or the scaled photo would be empty or larger than an `int` can count.
///
/// \param yaw           in degrees; above 5 the face is scaled down to make up for its foreshortened pupil distance
/// \param tiltThreshold level the photo when the pupil line is tilted by more degrees than this; negative: never
/// \param pupilLeftOverride, pupilRightOverride replace landmarks 97 and 96 in the tilt and the pupil distance
/// \param parallel      shares the crop's rows out in bands; the pixels are the same without it
[[nodiscard]] Result Crop(const FaceImage& photo, std::span<const Vec2> landmarks, float yaw, float tiltThreshold,
                          std::optional<Vec2> pupilLeftOverride = {}, std::optional<Vec2> pupilRightOverride = {},
                          Parallel* parallel = nullptr);

/// What Crop gives for `landmarks`, from a result that it gave for others of the same photo, yaw and threshold, made
/// ahead while these were still being found: only the pupils place the crop, so where they are the same, its picture
/// is kept and the landmarks are moved into it; otherwise the photo is cropped again.
[[nodiscard]] Result WithLandmarks(Result made, const FaceImage& photo, std::span<const Vec2> landmarks, float yaw,
                                   float tiltThreshold, Parallel* parallel = nullptr);

} // namespace StyleGanCropper

} // namespace quorvane
