// Cuts the landmark network's window, maps its answer back into the photo, and re-places the window on that answer.
#include "core/detect/SpigaLandmarkDetector.h"

#include "core/detect/ImageTensor.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace quorvane {

namespace {

/// A square window onto the photo, about a centre in buffer coordinates whose unit is a pixel and whose origin is
/// the corner of buffer pixel (0, 0), so that a photo and its mirror image get windows that mirror each other.
struct Window {
    Vec2 Centre;
    /// The face's size, in photo pixels: the longer side of the box it was found in.
    float FaceSize = 0;
};

/// The window's side spans SpigaTargetDist face sizes.
float ScaleOf(const Window& window) {
    return static_cast<float>(SpigaLandmarkDetector::SpigaCropSize) /
           (window.FaceSize * SpigaLandmarkDetector::SpigaTargetDist);
}

/// Where the window puts buffer pixel (0, 0): the centre lands on the middle of the window.
Vec2 OffsetOf(const Window& window) {
    constexpr float middle = SpigaLandmarkDetector::SpigaCropSize / 2.0f;
    const float scale = ScaleOf(window);
    return Vec2(middle - 0.5f, middle - 0.5f) + (Vec2(0.5f, 0.5f) - window.Centre) * scale;
}

Window AroundBox(ImageUtils::Rect box) {
    return {Vec2(box.X, box.Y) + Vec2(box.Width, box.Height) / 2, static_cast<float>(std::max(box.Width, box.Height))};
}

// Where the face detector puts its box about the landmarks that are then found in it, in root-mean-square distances
// of the landmarks from their mean: the box is so many of them wide, and its centre lies so far above their mean
// (below, when negative). Averaged over studio fronts, on which they varied by 4 % and 0.04 from face to face.
constexpr float BoxSizeInSpreads = 2.67f;
constexpr float BoxCentreAboveMeanInSpreads = -0.05f;

/// The window that the face box of these landmarks would give, free of the box's own jitter. The landmarks' mean and
/// spread mirror with the photo, whichever way the pairs of landmarks are numbered.
Window AroundLandmarks(std::span<const Vec2> topLeft, int photoHeight) {
    Vec2 sum{};
    for (const Vec2 point : topLeft)
        sum = sum + point;
    const Vec2 mean = sum / static_cast<float>(topLeft.size());
    float squares = 0;
    for (const Vec2 point : topLeft)
        squares += (point - mean).SqrMagnitude();
    const float spread = std::sqrt(squares / static_cast<float>(topLeft.size()));
    // From a top-left pixel index to the buffer's corner coordinates.
    const Vec2 centre(mean.X + 0.5f, static_cast<float>(photoHeight) - 0.5f - mean.Y);
    return {centre + Vec2(0, BoxCentreAboveMeanInSpreads * spread), BoxSizeInSpreads * spread};
}

/// How far the window's content moved between two placements, in window pixels at its rim.
float Moved(const Window& from, const Window& to) {
    const float scale = ScaleOf(to);
    const float rim = SpigaLandmarkDetector::SpigaCropSize / 2.0f;
    return Vec2::Distance(from.Centre, to.Centre) * scale + std::abs(1 - ScaleOf(from) / scale) * rim;
}

} // namespace

std::optional<SpigaLandmarkDetector::Detection> SpigaLandmarkDetector::RunOn(const FaceImage& photo, float scale,
                                                                             Vec2 offset) const {
    constexpr float side = SpigaCropSize;
    auto output = _runner->RunSpiga(AreaWindowTensor(photo, scale, offset, SpigaCropSize));
    if (!output || output->Landmarks.size() < 2 * NumWflwLandmarks)
        return std::nullopt;

    std::vector<Vec2> landmarks(NumWflwLandmarks);
    for (std::size_t k = 0; k < landmarks.size(); ++k) {
        const Vec2 inWindow(output->Landmarks[2 * k] * side, side - 1 - output->Landmarks[2 * k + 1] * side);
        const Vec2 inBuffer = (inWindow - offset) / scale;
        landmarks[k] = {inBuffer.X, static_cast<float>(photo.Height() - 1) - inBuffer.Y};
    }
    if (!std::ranges::all_of(landmarks, &Vec2::IsFinite))
        return std::nullopt;
    return Detection{std::move(landmarks), std::move(output->HeadPose)};
}

std::optional<SpigaLandmarkDetector::Detection>
SpigaLandmarkDetector::Detect(const FaceImage& photo, ImageUtils::Rect bbox, std::span<const Vec2> previous) const {
    if (!IsReady() || !photo.IsValid())
        return std::nullopt;

    const Window box = AroundBox(bbox);
    // A face that was just seen gets the window that its landmarks gave, which moves as smoothly as the face does.
    if (previous.size() >= NumWflwLandmarks) {
        const Window seed = AroundLandmarks(previous, photo.Height());
        if (Vec2::Distance(seed.Centre, box.Centre) < SeedAgreement * box.FaceSize &&
            std::abs(seed.FaceSize / box.FaceSize - 1) < SeedAgreement) {
            if (auto followed = RunOn(photo, ScaleOf(seed), OffsetOf(seed)); followed && IsFrontal(followed->HeadPose))
                return followed;
        }
    }

    Window window = box;
    auto first = RunOn(photo, ScaleOf(window), OffsetOf(window));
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
        face = RunOn(photo, ScaleOf(window), OffsetOf(window));
        if (!face)
            return first;
    }
}

bool SpigaLandmarkDetector::IsFrontal(std::span<const float> headPose) {
    return !headPose.empty() && std::abs(headPose.front()) <= FrontalYawDeg;
}

} // namespace quorvane
