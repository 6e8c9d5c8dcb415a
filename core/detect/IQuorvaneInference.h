// The service through which the analysis runs its three neural networks.
#pragma once

#include <optional>
#include <utility>
#include <vector>

namespace quorvane {

/// Called synchronously on whichever thread runs the analysis. Every input tensor has its top row first and its
/// channels in the order R, G, B. The callers check the size of every answer.
class IQuorvaneInference {
public:
    struct BlazeFaceOutput {
        /// For each of 896 anchors: box centre offset, box size and keypoint offsets, in input pixels.
        std::vector<float> Regressors;
        /// One logit for each anchor.
        std::vector<float> Scores;
    };

    struct SpigaOutput {
        /// x and y of the 98 WFLW points, from 0 at the window's left or top edge to 1 at the opposite one.
        std::vector<float> Landmarks;
        /// Yaw, pitch and roll in degrees; empty when the network gives none.
        std::vector<float> HeadPose;
    };

    virtual ~IQuorvaneInference() = default;

    /// Whether the face detector and the landmark network can run.
    virtual bool IsReady() const = 0;
    /// `tensor` is 1 x 128 x 128 x 3, in [-1, 1].
    [[nodiscard]] virtual std::optional<BlazeFaceOutput> RunBlazeFace(std::vector<float> tensor) = 0;
    /// `imageTensor` is 1 x 3 x 256 x 256, in [0, 1].
    [[nodiscard]] virtual std::optional<SpigaOutput> RunSpiga(std::vector<float> imageTensor) = 0;
    /// RunSpiga for a photo that is analysed as a side profile, with the same answers. Such a run takes several
    /// times as long as a front's, long enough for a service to share it out among more threads.
    [[nodiscard]] virtual std::optional<SpigaOutput> RunSpigaOnProfile(std::vector<float> imageTensor) {
        return RunSpiga(std::move(imageTensor));
    }
    /// `imageTensor` is 1 x 3 x 320 x 320, normalised with the ImageNet mean and deviation. Answers the 320 x 320 mask
    /// (top row first, 0 background, 1 foreground), or an empty array when the network is not available.
    [[nodiscard]] virtual std::vector<float> RunU2Net(std::vector<float> imageTensor) = 0;
};

} // namespace quorvane
