// Cuts the landmark network's window, maps its answer back into the photo, and re-places the window on that answer.
#include "core/detect/SpigaLandmarkDetector.h"

#include "core/detect/ImageTensor.h"
#include "core/image/LandmarkLayout.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

namespace quorvane {

namespace {

/// A square window onto the photo, about a centre in buffer coordinates whose unit is a pixel and whose origin is
/// the corner of buffer pixel (0, 0), so that a photo and its mirror image get windows that mirror each other.
struct Window {
    Vec2 Centre;
    /// The face's size, in photo pixels: the longer side of the box it was found in.
    float FaceSize = 0;
    /// How far the window is turned about its middle, counter-clockwise with y up, in radians: by as much as the
    /// face leans the other way, so that the network sees it upright.
    float Angle = 0;
};

/// The window's side spans SpigaTargetDist face sizes.
float ScaleOf(const Window& window) {
    return static_cast<float>(SpigaLandmarkDetector::SpigaCropSize) /
           (window.FaceSize * SpigaLandmarkDetector::SpigaTargetDist);
}

Window AroundBox(ImageUtils::Rect box) {
    return {Vec2(box.X, box.Y) + Vec2(box.Width, box.Height) / 2, static_cast<float>(std::max(box.Width, box.Height))};
}

// Where the face detector puts its box about the landmarks that are then found in it, in root-mean-square distances
// of the landmarks from their mean: the box is so many of them wide, and its centre lies so far above their mean
// (below, when negative). Averaged over studio fronts, on which they varied by 4 % and 0.04 from face to face.
constexpr float BoxSizeInSpreads = 2.67f;
constexpr float BoxCentreAboveMeanInSpreads = -0.05f;
// Points across each window pixel of a turned window (TurnedWindowTensor's `fine`): for the runs that place a
// photo's window, and for the one run on the window that the frame before gave.
constexpr int PlacedPoints = 2;
constexpr int FollowedPoints = 1;

/// The window that the face box of these landmarks would give, free of the box's own jitter. The landmarks' mean and
/// spread mirror with the photo, whichever way the pairs of landmarks are numbered.
Window AroundLandmarks(std::span<const Vec2> topLeft, int photoHeight) {
    const auto meanOf = [](std::span<const Vec2> points) {
        Vec2 sum{};
        for (const Vec2 point : points)
            sum = sum + point;
        return sum / static_cast<float>(points.size());
    };
    const Vec2 mean = meanOf(topLeft);
    float squares = 0;
    for (const Vec2 point : topLeft)
        squares += (point - mean).SqrMagnitude();
    const float spread = std::sqrt(squares / static_cast<float>(topLeft.size()));
    // From a top-left pixel index to the buffer's corner coordinates.
    const Vec2 centre(mean.X + 0.5f, static_cast<float>(photoHeight) - 0.5f - mean.Y);
    // The line from the eye on the photo's left to the other, each eye the mean of its outline, which mirrors too.
    const Vec2 across = meanOf(LandmarkLayout::Slice(topLeft, LandmarkLayout::LeftEye)) -
                        meanOf(LandmarkLayout::Slice(topLeft, LandmarkLayout::RightEye));
    return {centre + Vec2(0, BoxCentreAboveMeanInSpreads * spread), BoxSizeInSpreads * spread,
            std::atan2(across.Y, across.X)};
}

/// How far the window's content moved between two placements, in window pixels at its rim.
float Moved(const Window& from, const Window& to) {
    const float scale = ScaleOf(to);
    const float rim = SpigaLandmarkDetector::SpigaCropSize / 2.0f;
    return Vec2::Distance(from.Centre, to.Centre) * scale + std::abs(1 - ScaleOf(from) / scale) * rim +
           std::abs(std::remainder(to.Angle - from.Angle, 2 * std::numbers::pi_v<float>)) * rim;
}

/// A head pose that the network gave in a window turned by `angle` radians, as it is in the photo. The head's
/// backward axis is turned back with the window; the roll is then the window's plus the network's.
std::vector<float> UnturnedPose(std::vector<float> pose, float angle) {
    if (angle == 0 || pose.size() < 3)
        return pose;
    constexpr float degree = std::numbers::pi_v<float> / 180;
    const float yaw = pose[0] * degree;
    const float pitch = pose[1] * degree;
    // Yaw turns the nose to the image's right, x right and y down, as the pose has it.
    const float backX = -std::cos(pitch) * std::sin(yaw);
    const float backY = std::sin(pitch);
    const float backZ = std::cos(pitch) * std::cos(yaw);
    // The window shows the photo turned counter-clockwise on screen by the angle.
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    const float photoX = cos * backX - sin * backY;
    const float photoY = sin * backX + cos * backY;
    pose[0] = std::atan2(-photoX, backZ) / degree;
    pose[1] = std::asin(std::clamp(photoY, -1.0f, 1.0f)) / degree;
    pose[2] += angle / degree;
    return pose;
}

} // namespace

std::optional<SpigaLandmarkDetector::Detection> SpigaLandmarkDetector::RunOn(const FaceImage& photo, float scale,
                                                                             Vec2 centre, float angle, int fine) const {
    return RunOnWindow(TurnedWindowTensor(photo, scale, centre, angle, SpigaCropSize, fine, _parallel), photo.Height(),
                       scale, centre, angle);
}

std::optional<SpigaLandmarkDetector::Detection> SpigaLandmarkDetector::RunOnWindow(std::vector<float> window,
                                                                                   int photoHeight, float scale,
                                                                                   Vec2 centre, float angle) const {
    constexpr float side = SpigaCropSize;
    auto output = _views == Views::Profiles ? _runner->RunSpigaOnProfile(std::move(window))
                                            : _runner->RunSpiga(std::move(window));
    if (!output || output->Landmarks.size() < 2 * NumWflwLandmarks)
        return std::nullopt;

    // From the window's pixel-corner coordinates, about its middle, back into the photo's.
    const float cos = std::cos(angle);
    const float sin = std::sin(angle);
    std::vector<Vec2> landmarks(NumWflwLandmarks);
    for (std::size_t k = 0; k < landmarks.size(); ++k) {
        const Vec2 fromMiddle =
            Vec2(output->Landmarks[2 * k] * side + 0.5f, side - 0.5f - output->Landmarks[2 * k + 1] * side) -
            Vec2(side / 2, side / 2);
        const Vec2 unturned(cos * fromMiddle.X + sin * fromMiddle.Y, -sin * fromMiddle.X + cos * fromMiddle.Y);
        const Vec2 inBuffer = centre + unturned / scale - Vec2(0.5f, 0.5f);
        landmarks[k] = {inBuffer.X, static_cast<float>(photoHeight - 1) - inBuffer.Y};
    }
    if (!std::ranges::all_of(landmarks, &Vec2::IsFinite))
        return std::nullopt;
    return Detection{std::move(landmarks), UnturnedPose(std::move(output->HeadPose), angle)};
}

std::optional<SpigaLandmarkDetector::Followed>
SpigaLandmarkDetector::CutFollowed(const FaceImage& photo, std::span<const Vec2> previous, Parallel* parallel) const {
    if (previous.size() < NumWflwLandmarks || !photo.IsValid())
        return std::nullopt;
    // A face that was just seen gets the window that its landmarks gave, which moves as smoothly as the face does,
    // turned upright too. It is cut from one point a window pixel: over a video's frames that is as steady as a
    // photo's finer cut, for about half the work. Shared out on threads that had to be woken for it, it waited longer
    // for them than they saved and kept the frame waiting: the caller lends it only threads that are awake, or none.
    const Window seed = AroundLandmarks(previous, photo.Height());
    if (!(seed.FaceSize > 0))
        return std::nullopt;
    return Followed{
        seed.Centre, seed.FaceSize, seed.Angle,
        TurnedWindowTensor(photo, ScaleOf(seed), seed.Centre, seed.Angle, SpigaCropSize, FollowedPoints, parallel)};
}

std::optional<SpigaLandmarkDetector::Detection>
SpigaLandmarkDetector::Detect(const FaceImage& photo, ImageUtils::Rect bbox, std::span<const Vec2> previous) const {
    return Detect(photo, bbox, CutFollowed(photo, previous));
}

std::optional<SpigaLandmarkDetector::Detection>
SpigaLandmarkDetector::Detect(const FaceImage& photo, ImageUtils::Rect bbox, std::optional<Followed> followed) const {
    if (!IsReady() || !photo.IsValid())
        return std::nullopt;

    const Window box = AroundBox(bbox);
    // The landmarks of the frame before place the window where they agree with the box.
    if (followed && Vec2::Distance(followed->Centre, box.Centre) < SeedAgreement * box.FaceSize &&
        std::abs(followed->FaceSize / box.FaceSize - 1) < SeedAgreement) {
        const Window seed{followed->Centre, followed->FaceSize, followed->Angle};
        if (auto face =
                RunOnWindow(std::move(followed->Tensor), photo.Height(), ScaleOf(seed), seed.Centre, seed.Angle);
            face && IsFrontal(face->HeadPose))
            return face;
    }

    Window window = box;
    auto first = RunOn(photo, ScaleOf(window), window.Centre, window.Angle, PlacedPoints);
    // A side view keeps the box's window, to which its fit to the silhouette is made.
    if (!first || !IsFrontal(first->HeadPose))
        return first;

    // The network answers a little differently wherever the window lies. Placed on the network's own answer, the
    // window no longer depends on the box, and a copy of the photo, moved or mirrored, gets the same window.
    std::optional<Detection> face = first;
    for (int pass = 1;; ++pass) {
        const Window next = AroundLandmarks(face->Landmarks, photo.Height());
        if (!(next.FaceSize > 0))
            return first;
        const float moved = Moved(window, next);
        if (moved < StillWindowPixels)
            return face;
        // An answer that still drags the window along is not one the network is sure of.
        if (pass == MaxPasses)
            return moved < SettledWindowPixels ? face : first;
        window = next;
        face = RunOn(photo, ScaleOf(window), window.Centre, window.Angle, PlacedPoints);
        if (!face)
            return first;
    }
}

bool SpigaLandmarkDetector::IsFrontal(std::span<const float> headPose) {
    return !headPose.empty() && std::abs(headPose.front()) <= FrontalYawDeg;
}

} // namespace quorvane
