// Places and cuts the pupil-aligned crop.
#include "core/pipeline/StyleGanCropper.h"

#include "core/face/QuorvaneConstants.h"
#include "core/image/ImageUtils.h"
#include "core/image/MathHelpers.h"

namespace quorvane::StyleGanCropper {
namespace {

using namespace MathHelpers;
using namespace QuorvaneConstants;

// Turns the pupil distance into a whole scaled width, and that into a scale and a window origin.
// Crop levels the photo first if asked, then places the window, resamples the picture and moves
// the landmarks by the same placement. It records those steps in a PointMove, which WithLandmarks
// replays on other landmarks of the same photo to keep a finished picture.
constexpr float YawCorrectionThresholdDeg = 5;
constexpr float YawCorrectionFactor = 1.3f;

/// Truncates, but does not saturate: a size or an origin that is out of range has no meaningful stand-in.
std::optional<int> ToIntIfInRange(float value) {
    // The bound is 2^31 because a float holds it exactly, unlike the largest int. NaN and infinity
    // fail the comparison too, so they never reach the cast, which would be undefined for them.
    return Abs(value) < 0x1p31f ? std::optional(static_cast<int>(value)) : std::nullopt;
}

std::optional<Placement> Place(Vec2 rightPupil, float pupilDistance, float yaw, int photoWidth) {
    // At a yaw of 30 degrees, a distance of 100 becomes 100 / 0.866 * 1.3, about 150, so the face
    // comes out smaller. The floor on the cosine keeps a yaw near 90 degrees from dividing by
    // zero.
    if (yaw > YawCorrectionThresholdDeg)
        pupilDistance = pupilDistance / Max(Cos(yaw * Deg2Rad), Epsilon) * YawCorrectionFactor;

    const auto width = static_cast<float>(photoWidth);
    // Coinciding pupils divide by zero here; the result is out of range and becomes 0, so TryPlace
    // needs no check of its own.
    const int scaledWidth = ToIntIfInRange(StyleganPupilDist / pupilDistance * width).value_or(0);
    if (scaledWidth < 1)
        return std::nullopt;

    // Taken from the truncated width, so that points scale exactly as the resized picture does.
    const float scale = static_cast<float>(scaledWidth) / width;
    // The origin is a whole pixel, so the pupil keeps a fraction: at scale 2, a pupil at 250.3
    // gives 500.6 - 380, truncated to 120, and lands on 380.6.
    const auto x = ToIntIfInRange(scale * rightPupil.X - StyleganRightPupilX);
    const auto y = ToIntIfInRange(scale * rightPupil.Y - StyleganRightPupilY);
    if (!x || !y)
        return std::nullopt;
    return Placement{scaledWidth, scale, {*x, *y}};
}

/// 0 when it is out of range.
int ScaledHeight(const FaceImage& photo, int scaledWidth) {
    const float aspect = static_cast<float>(photo.Width()) / static_cast<float>(photo.Height());
    return ToIntIfInRange(static_cast<float>(scaledWidth) / aspect).value_or(0);
}

/// The tilt of a line, whichever way it points: in [-90, 90].
float TiltDegrees(float directionRad) {
    const float degrees = directionRad * Rad2Deg;
    return degrees > 90 ? degrees - 180 : degrees < -90 ? degrees + 180 : degrees;
}

} // namespace

std::vector<Vec2> Placement::CropFromPhoto(std::span<const Vec2> points) const {
    std::vector<Vec2> moved;
    moved.reserve(points.size());
    for (const Vec2 point : points)
        moved.emplace_back(point.X * Scale - static_cast<float>(Origin.X),
                           point.Y * Scale - static_cast<float>(Origin.Y));
    return moved;
}

std::vector<Vec2> Placement::WholeCropFromPhoto(std::span<const Vec2> points) const {
    return ImageUtils::ScaleCropPoints(points, Origin, Scale);
}

std::vector<Vec2> PointMove::operator()(std::span<const Vec2> points) const {
    return Place.CropFromPhoto(TiltDeg ? ImageUtils::RotateCropPoints(points, Centre, *TiltDeg)
                                       : std::vector<Vec2>(points.begin(), points.end()));
}

std::optional<Placement> TryPlace(std::span<const Vec2> landmarks, float yaw, int photoWidth) {
    if (landmarks.size() < LmCount)
        return std::nullopt;
    const Vec2 rightPupil = landmarks[LmRightPupil];
    return Place(rightPupil, Vec2::Distance(landmarks[LmLeftPupil], rightPupil), yaw, photoWidth);
}

Result Crop(const FaceImage& photo, std::span<const Vec2> landmarks, float yaw, float tiltThreshold,
            std::optional<Vec2> pupilLeftOverride, std::optional<Vec2> pupilRightOverride, Parallel* parallel) {
    if (landmarks.size() < LmCount)
        throw CropError("Can't process face: landmarks are missing");
    const Vec2 left = pupilLeftOverride.value_or(landmarks[LmLeftPupil]);
    const Vec2 right = pupilRightOverride.value_or(landmarks[LmRightPupil]);
    const float pupilDistance = Vec2::Distance(left, right);
    if (pupilDistance == 0)
        throw CropError("Can't process face: pupils must be in different locations");

    Result result{photo, {landmarks.begin(), landmarks.end()}};
    PointMove moves{.Left = left, .Right = right};
    // The line runs from the left pupil to the right one, which lies on the image's left in an
    // upright face, so the direction is near 180 degrees. TiltDegrees folds it: 170 becomes -10.
    const float direction = Atan2(right.Y - left.Y, right.X - left.X);
    if (const float tilt = TiltDegrees(direction); tiltThreshold >= 0 && Abs(tilt) > tiltThreshold) {
        const Vec2i center(photo.Width() / 2, photo.Height() / 2);
        moves.Centre = Vec2(center.X, center.Y);
        moves.TiltDeg = tilt;
        // Picture and landmarks have to turn together, or the pupils would no longer lie on the
        // eyes. The picture takes the raw direction, the landmarks the folded tilt.
        result.Image = ImageUtils::FlipVertical(ImageUtils::Straighten(ImageUtils::FlipVertical(photo), direction));
        result.Landmarks = ImageUtils::RotateCropPoints(landmarks, moves.Centre, tilt);
        result.RotationRad = direction;
    }

    // Read from the result because levelling has moved the pupil. The distance measured before
    // still holds, since a rotation keeps lengths.
    const auto placement = Place(result.Landmarks[LmRightPupil], pupilDistance, yaw, photo.Width());
    const int scaledHeight = placement ? ScaledHeight(photo, placement->ScaledWidth) : 0;
    if (!placement || scaledHeight < 1)
        throw CropError("Can't process face: its size or position is out of range");

    const ImageUtils::Rect window{placement->Origin.X, placement->Origin.Y, StyleganWidth, StyleganWidth};
    result.Image = ImageUtils::ResizeAndClip({result.Image}, {placement->ScaledWidth, scaledHeight}, window,
                                             FillColorWhite, parallel);
    result.Landmarks = placement->CropFromPhoto(result.Landmarks);
    moves.Place = *placement;
    // Pupils put in place of the landmarks' own are not theirs to compare.
    if (!pupilLeftOverride && !pupilRightOverride)
        result.Moves = moves;
    return result;
}

Result WithLandmarks(Result made, const FaceImage& photo, std::span<const Vec2> landmarks, float yaw,
                     float tiltThreshold, Parallel* parallel) {
    // Pupils are compared exactly, so the smallest shift crops again. The photo, yaw and threshold
    // are not compared: the caller has to pass the same ones. Too few landmarks also go to Crop,
    // which throws.
    if (!made.Moves || landmarks.size() < LmCount || landmarks[LmLeftPupil] != made.Moves->Left ||
        landmarks[LmRightPupil] != made.Moves->Right)
        return Crop(photo, landmarks, yaw, tiltThreshold, {}, {}, parallel);
    made.Landmarks = (*made.Moves)(landmarks);
    return made;
}

} // namespace quorvane::StyleGanCropper
