// Opens videos with the decoder of the platform the app runs on.
#pragma once

#include "host/video/IVideoDecoder.h"
#include "platform/loop/Task.h"

#include <filesystem>
#include <memory>
#include <optional>

namespace quorvane::VideoDecoderFactory {

[[nodiscard]] bool IsSupported();

/// Null, with a warning in the log, when the file cannot be opened as a video. A desktop opens no video stored in
/// pictures larger than those that are analysed.
[[nodiscard]] std::unique_ptr<IVideoDecoder> Open(const std::filesystem::path& path);

/// Open on a worker where a decoder may be made off the main thread, else at once. Opening a video decodes its first
/// frame, which in a large video takes a tenth of a second or more, during which the app would not be drawn.
[[nodiscard]] platform::Task<std::unique_ptr<IVideoDecoder>> OpenAsync(std::filesystem::path path);

struct Probed {
    int FrameCount = 0;
    int Width = 0;
    int Height = 0;
    /// Of the pictures as the file stores them, which may be larger than those shown; the shown size where the
    /// platform's decoder does not tell.
    int StoredWidth = 0;
    int StoredHeight = 0;
};
/// The frame count and size of the video that Open would give, or none, with the same warning, when the file cannot be
/// opened as one. A desktop reads only the file's index; a video probed so may still fail to open.
[[nodiscard]] std::optional<Probed> Probe(const std::filesystem::path& path);

/// Whether OpenAsync and ProbeAsync hold the main thread: the platform's own decoder is made through a bridge that
/// works there only.
[[nodiscard]] bool OpensOnMainThread();

/// Probe on a worker where a decoder may be made off the main thread, else at once. Counting a fragmented video's
/// frames reads all its packets.
[[nodiscard]] platform::Task<std::optional<Probed>> ProbeAsync(std::filesystem::path path);

/// Whether the name ends in ".mp4", ".mov" or ".m4v", in any case. The file is not looked at.
[[nodiscard]] bool IsVideoPath(const std::filesystem::path& path);

} // namespace quorvane::VideoDecoderFactory
