// The pictures of a video's clip, decoded and cut when they are asked for.
#pragma once

#include "core/image/Vec2.h"
#include "host/catalog/IFrameSource.h"

#include <memory>
#include <vector>

namespace quorvane {

class IVideoDecoder;

/// It keeps no crop, so memory does not grow with the length of the video.
class VideoFrameSource final : public IFrameSource {
public:
    /// The three arrays have one element per stored frame: its index in the video, its landmarks in top-left pixels of
    /// the video, and its yaw in degrees.
    VideoFrameSource(std::unique_ptr<IVideoDecoder> decoder, std::vector<int> sourceFrames,
                     std::vector<std::vector<Vec2>> rawLandmarks, std::vector<float> yaw);
    ~VideoFrameSource() override;

    [[nodiscard]] int Count() const override { return static_cast<int>(_rawLandmarks.size()); }
    /// None for an index out of range and for a frame that cannot be decoded or aligned.
    [[nodiscard]] platform::Texture GetAlignedCrop(int index) override;

private:
    std::unique_ptr<IVideoDecoder> _decoder;
    std::vector<int> _sourceFrames;
    std::vector<std::vector<Vec2>> _rawLandmarks;
    std::vector<float> _yaw;
};

} // namespace quorvane
