// What the analysis keeps of one video frame.
#pragma once

#include "core/image/Vec2.h"

#include <vector>

namespace quorvane {

struct VideoFrameData {
    /// The frame's index in the source video.
    int SourceFrame = 0;
    /// The 98 landmarks in top-left pixels of the source frame.
    std::vector<Vec2> RawLandmarks;
    /// Yaw, pitch and roll in degrees; empty when the analysis gave none.
    std::vector<float> HeadPose;
    /// Millimetres per pixel of the source frame.
    float Pix2mm = 0;

    /// The yaw with which this frame's aligned crop is cut.
    [[nodiscard]] float Yaw() const { return HeadPose.empty() ? 0 : HeadPose.front(); }

    friend bool operator==(const VideoFrameData&, const VideoFrameData&) = default;
};

} // namespace quorvane
