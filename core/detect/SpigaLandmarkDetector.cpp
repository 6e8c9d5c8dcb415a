// Cuts the landmark network's window and maps its answer back into the photo.
#include "core/detect/SpigaLandmarkDetector.h"

#include "core/detect/ImageTensor.h"

#include <algorithm>
#include <utility>

namespace quorvane {

std::optional<SpigaLandmarkDetector::Detection> SpigaLandmarkDetector::Detect(const FaceImage& photo,
                                                                              ImageUtils::Rect bbox) const {
    if (!IsReady() || !photo.IsValid())
        return std::nullopt;

    constexpr float side = SpigaCropSize;
    const float scale = side / (static_cast<float>(std::max(bbox.Width, bbox.Height)) * SpigaTargetDist);
    const Vec2 center = Vec2(bbox.X, bbox.Y) + Vec2(bbox.Width, bbox.Height) / 2;
    const ImageUtils::Affine windowFromBuffer{scale, 0,     side / 2 - center.X * scale,
                                              0,     scale, side / 2 - center.Y * scale};
    const FaceImage window =
        ImageUtils::WarpAffine(photo, windowFromBuffer, {SpigaCropSize, SpigaCropSize}, false, Rgba32{});

    auto output = _runner->RunSpiga(ToPlanarTensor(window));
    if (!output || output->Landmarks.size() < 2 * NumWflwLandmarks)
        return std::nullopt;

    const ImageUtils::Affine bufferFromWindow = ImageUtils::InvertAffine(windowFromBuffer);
    std::vector<Vec2> landmarks(NumWflwLandmarks);
    for (std::size_t k = 0; k < landmarks.size(); ++k) {
        const Vec2 inWindow(output->Landmarks[2 * k] * side, side - 1 - output->Landmarks[2 * k + 1] * side);
        const Vec2 inBuffer = bufferFromWindow.Apply(inWindow);
        landmarks[k] = {inBuffer.X, static_cast<float>(photo.Height() - 1) - inBuffer.Y};
    }
    if (!std::ranges::all_of(landmarks, &Vec2::IsFinite))
        return std::nullopt;
    return Detection{std::move(landmarks), std::move(output->HeadPose)};
}

} // namespace quorvane
