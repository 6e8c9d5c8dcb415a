#include "host/video/VideoAnalyzer.h"

#include "core/face/QuorvaneConstants.h"
#include "core/pipeline/FacePipeline.h"
#include "host/image/FaceImageBridge.h"
#include "host/image/StyleGanCrop.h"
#include "host/video/VideoDecoderFactory.h"
#include "platform/loop/FrameLoop.h"

#include <algorithm>
#include <utility>

namespace quorvane::VideoAnalyzer {

namespace {

/// Adds the frame to the result when it can be read and shows a face.
void AddFrame(IVideoDecoder& decoder, int index, Result& result) {
    const platform::Texture frame = decoder.TryReadFrame(index);
    if (!frame)
        return;
    const bool followsAFace = !result.Frames.empty() && result.Frames.back().SourceFrame == index - 1;
    auto face = VideoAnalyzer::AnalyzeFrame(FaceImageBridge::ViewOf(frame),
                                            followsAFace ? std::span<const Vec2>(result.Frames.back().RawLandmarks)
                                                         : std::span<const Vec2>());
    if (!face)
        return;
    result.Frames.push_back({index, std::move(face->Wflw98), std::move(face->HeadPose), face->Pix2mm});
    if (!result.Thumbnail) {
        const VideoFrameData& first = result.Frames.back();
        result.Thumbnail = StyleGanCrop::AlignedCrop(frame, first.RawLandmarks, first.Yaw());
    }
}

} // namespace

std::optional<FacePipelineResult> AnalyzeFrame(const FaceImage& frame, std::span<const Vec2> previous) {
    return FacePipeline::Run(frame, 0, false, FacePose::Frontal, QuorvaneConstants::DefaultTiltThreshold, false,
                             previous);
}

platform::Task<Result> AnalyzeAsync(std::filesystem::path path, std::function<void(int, int)> progress,
                                    std::function<bool()> cancelRequested) {
    auto opening = VideoDecoderFactory::OpenAsync(path);
    const std::unique_ptr<IVideoDecoder> decoder = co_await opening;
    // The import has refused a larger video, unless its file claimed smaller frames than it holds.
    if (!decoder || !CanAnalyzeFramesOf(decoder->Width(), decoder->Height()))
        co_return Result{Outcome::OpenFailed};

    const int total = std::min(decoder->FrameCount(), MaxFrames);
    // Each video frame waits for one engine frame, so a video frame quicker than the display would otherwise wait out
    // the rest of it.
    const platform::FrameLoop::Unpaced unpaced(platform::FrameLoop::Current());
    Result result;
    result.Frames.reserve(total);
    for (int index = 0; index < total; ++index) {
        if (cancelRequested && cancelRequested())
            co_return Result{Outcome::Canceled};
        AddFrame(*decoder, index, result);
        if (progress)
            progress(index + 1, total);
        co_await platform::NextStep();
    }
    if (result.Frames.empty())
        co_return Result{Outcome::NoFaces};
    result.Fps = decoder->Fps();
    co_return result;
}

} // namespace quorvane::VideoAnalyzer
