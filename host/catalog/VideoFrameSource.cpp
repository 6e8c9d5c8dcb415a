/*
 * Cuts the aligned crop of one stored frame on request. The index first selects a frame number for
 * the decoder, then the landmarks and yaw that place the crop in the decoded picture. The
 * constructor takes over the decoder and the arrays.
 */
#include "host/catalog/VideoFrameSource.h"

#include "core/pipeline/StyleGanCropper.h"
#include "host/image/StyleGanCrop.h"
#include "host/video/IVideoDecoder.h"

namespace quorvane {

VideoFrameSource::VideoFrameSource(std::unique_ptr<IVideoDecoder> decoder, std::vector<int> sourceFrames,
                                   std::vector<std::vector<Vec2>> rawLandmarks, std::vector<float> yaw)
    : _decoder(std::move(decoder)), _sourceFrames(std::move(sourceFrames)), _rawLandmarks(std::move(rawLandmarks)),
      _yaw(std::move(yaw)) {}

// Defined here because unique_ptr needs the complete IVideoDecoder to delete it, and the header
// only declares that class.
VideoFrameSource::~VideoFrameSource() = default;

platform::Texture VideoFrameSource::GetAlignedCrop(int index) {
    // Count() is the number of landmark sets, so the other two arrays must be at least as long.
    if (index < 0 || index >= Count())
        return {};
    const platform::Texture frame = _decoder->TryReadFrame(_sourceFrames[index]);
    if (!frame)
        return {};
    try {
        return StyleGanCrop::AlignedCrop(frame, _rawLandmarks[index], _yaw[index]);
    } catch (const CropError&) {
        // Only a failed alignment becomes an empty texture; other exceptions reach the caller.
        return {};
    }
}

} // namespace quorvane
