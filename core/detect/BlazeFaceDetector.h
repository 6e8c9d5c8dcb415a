// Finds the most probable face in a photo with the BlazeFace short-range network.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "core/image/FaceImage.h"
#include "core/image/ImageUtils.h"
#include "core/image/Vec2.h"

#include <optional>
#include <vector>

namespace quorvane {

/// Looks only at the photo's centre square. Serves one call at a time.
class BlazeFaceDetector {
public:
    static constexpr int InputSize = 128;
    static constexpr int AnchorCount = 896;
    static constexpr float ScoreThreshold = 0.5f;
    static constexpr float NmsIouThresh = 0.3f;

    struct Detection {
        /// In buffer pixels of the photo as stored: Y is the box's lowest row, counted from the bottom. Never empty.
        ImageUtils::Rect Bbox;
        /// The probability that it is a face.
        float Score = 0;
    };

    /// Borrows `runner`, which may be null.
    explicit BlazeFaceDetector(IQuorvaneInference* runner);

    bool IsReady() const { return _runner && _runner->IsReady(); }

    /// `videoRotationAngle` is the clockwise turn in degrees that shows the photo upright, snapped to a quarter turn.
    [[nodiscard]] std::optional<Detection> TryDetectBbox(const FaceImage& photo, int videoRotationAngle);
    /// The same, with the network's input made ahead by InputOf(photo, videoRotationAngle).
    [[nodiscard]] std::optional<Detection> TryDetectBbox(const FaceImage& photo, int videoRotationAngle,
                                                         std::vector<float> input);
    /// The network's input for a photo: its centre square, shrunk and turned upright. Runs no network, so that any
    /// thread may make it, beside the networks; empty for a photo that is not valid.
    [[nodiscard]] static std::vector<float> InputOf(const FaceImage& photo, int videoRotationAngle);

    /// Whether the last call chose a best box whose two eye keypoints sit where those of an upright face do.
    bool LastDetectionEyesOk() const { return _lastDetectionEyesOk; }

private:
    IQuorvaneInference* _runner;
    /// The anchors' centres in the order of the network's outputs, as fractions of the input, y downward.
    std::vector<Vec2> _anchors;
    bool _lastDetectionEyesOk = false;
};

} // namespace quorvane
