#include "host/video/VideoAnalyzer.h"

#include "core/pipeline/FacePipeline.h"
#include "core/pipeline/QuorvaneConstants.h"
#include "host/image/FaceImageBridge.h"
#include "host/image/StyleGanCrop.h"
#include "host/video/VideoDecoderFactory.h"
#include "platform/loop/FrameLoop.h"

#include <algorithm>

namespace quorvane::VideoAnalyzer {

namespace {

/// Adds the frame to the result when it can be read and shows a face.
void AnalyzeFrame(IVideoDecoder& decoder, int index, Result& result) {
    const platform::Texture frame = decoder.TryReadFrame(index);
    if (!frame)
        return;
    auto face = FacePipeline::Run(FaceImageBridge::ViewOf(frame), 0, false, FacePose::Frontal,
                                  QuorvaneConstants::DefaultTiltThreshold, false);
    if (!face)
        return;
    result.Frames.push_back({index, std::move(face->Wflw98), std::move(face->HeadPose), face->Pix2mm});
    if (!result.Thumbnail) {
        const VideoFrameData& first = result.Frames.back();
        result.Thumbnail = StyleGanCrop::AlignedCrop(frame, first.RawLandmarks, first.Yaw());
    }
}

} // namespace

platform::Task<Result> AnalyzeAsync(std::filesystem::path path, std::function<void(int, int)> progress,
                                    std::function<bool()> cancelRequested) {
    const std::unique_ptr<IVideoDecoder> decoder = VideoDecoderFactory::Open(path);
    if (!decoder)
        co_return Result{Outcome::OpenFailed};

    const int total = std::min(decoder->FrameCount(), MaxFrames);
    Result result;
    result.Frames.reserve(total);
    for (int index = 0; index < total; ++index) {
        if (cancelRequested && cancelRequested())
            co_return Result{Outcome::Canceled};
        AnalyzeFrame(*decoder, index, result);
        if (progress)
            progress(index + 1, total);
        co_await platform::NextFrame();
    }
    if (result.Frames.empty())
        co_return Result{Outcome::NoFaces};
    result.Fps = decoder->Fps();
    co_return result;
}

} // namespace quorvane::VideoAnalyzer
