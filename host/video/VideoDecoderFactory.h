// Opens videos with the decoder of the platform the app runs on.
#pragma once

#include "host/video/IVideoDecoder.h"
#include "platform/loop/Task.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace quorvane::VideoDecoderFactory {

[[nodiscard]] bool IsSupported();

/// Null, with a warning in the log, when the file cannot be opened as a video.
[[nodiscard]] std::unique_ptr<IVideoDecoder> Open(const std::filesystem::path& path);

/// Open on a worker where a decoder may be made off the main thread, else at once. Opening a video decodes its first
/// frame, which in a large video takes a tenth of a second or more, during which the app would not be drawn.
[[nodiscard]] platform::Task<std::unique_ptr<IVideoDecoder>> OpenAsync(std::filesystem::path path);

/// The frame count of the video that Open would give, or none, with the same warning, when the file cannot be opened
/// as one. A desktop reads only the file's index; a video counted so may still fail to open.
[[nodiscard]] std::optional<int> ProbeFrameCount(const std::filesystem::path& path);

/// ProbeFrameCount on a worker where a decoder may be made off the main thread, else at once. Counting a fragmented
/// video reads every packet of it.
[[nodiscard]] platform::Task<std::optional<int>> ProbeFrameCountAsync(std::filesystem::path path);

/// Whether the name ends in ".mp4", ".mov" or ".m4v", in any case. The file is not looked at.
[[nodiscard]] bool IsVideoPath(const std::filesystem::path& path);

} // namespace quorvane::VideoDecoderFactory
