// Finds the face in every frame of a video.
#pragma once

#include "core/pipeline/FacePipelineResult.h"
#include "host/video/VideoFrameData.h"
#include "platform/image/Texture.h"
#include "platform/loop/Task.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <vector>

namespace quorvane::VideoAnalyzer {

/// Longer videos are analysed over their first MaxFrames frames.
inline constexpr int MaxFrames = 5000;

/// The largest frames analysed are those of 4K video, upright or on their side. Decoding, converting and analysing a
/// frame hold several copies of it, so that a video of larger frames is refused before anything is copied.
inline constexpr int MaxFrameSide = 4096;
inline constexpr int MaxFramePixels = 4096 * 2160;

[[nodiscard]] constexpr bool CanAnalyzeFramesOf(int width, int height) {
    return width > 0 && height > 0 && std::max(width, height) <= MaxFrameSide &&
           std::int64_t{width} * height <= MaxFramePixels;
}

enum class Outcome : std::int32_t { Ok = 0, OpenFailed = 1, NoFaces = 2, Canceled = 3 };

/// Only an Ok result has frames, a frame rate and a thumbnail.
struct Result {
    VideoAnalyzer::Outcome Outcome = VideoAnalyzer::Outcome::Ok;
    /// The frames that could be read and show a face, in ascending order.
    std::vector<VideoFrameData> Frames;
    float Fps = 0;
    /// The aligned crop of the first of them.
    platform::Texture Thumbnail;
};

/// The analysis of one frame: frontal, in the frame's own pixels, not cropped. `previous` holds the landmarks of the
/// frame just before, when that showed a face: the face is looked for there first.
[[nodiscard]] std::optional<FacePipelineResult> AnalyzeFrame(const FaceImage& frame, std::span<const Vec2> previous);

/// Analyses one video frame per frame of the app, on the main thread. A video whose frames are too large to analyse
/// fails to open. `cancelRequested` is asked before each frame and `progress` told after it; either may be empty. An
/// error of the analysis ends the task with that error.
platform::Task<Result> AnalyzeAsync(std::filesystem::path path, std::function<void(int done, int total)> progress,
                                    std::function<bool()> cancelRequested);

} // namespace quorvane::VideoAnalyzer
