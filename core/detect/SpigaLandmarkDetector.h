// Places the 98 WFLW landmarks on a detected face with the SPIGA network.
#pragma once

#include "core/detect/IQuorvaneInference.h"
#include "core/image/FaceImage.h"
#include "core/image/ImageUtils.h"
#include "core/image/Vec2.h"

#include <optional>
#include <vector>

namespace quorvane {

class SpigaLandmarkDetector {
public:
    static constexpr int NumWflwLandmarks = 98;
    /// The side of the window that the network sees, in lengths of the box's longer side.
    static constexpr float SpigaTargetDist = 1.6f;
    static constexpr int SpigaCropSize = 256;

    struct Detection {
        /// 98 finite points in top-left pixels of the photo.
        std::vector<Vec2> Landmarks;
        /// Yaw, pitch and roll in degrees as the network answered them; may be empty.
        std::vector<float> HeadPose;
    };

    /// Borrows `runner`, which may be null.
    explicit SpigaLandmarkDetector(IQuorvaneInference* runner) : _runner(runner) {}

    bool IsReady() const { return _runner && _runner->IsReady(); }

    /// `bbox` is in buffer pixels, as BlazeFaceDetector reports it. Answers nothing unless the network yields all
    /// landmarks and all of them are finite.
    [[nodiscard]] std::optional<Detection> Detect(const FaceImage& photo, ImageUtils::Rect bbox) const;

private:
    IQuorvaneInference* _runner;
};

} // namespace quorvane
