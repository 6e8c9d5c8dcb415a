// Writes an H.264 MP4 file.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <span>

namespace quorvane::platform {

/// The video is BT.709 of limited range, and says so. Every operation throws std::runtime_error when it fails, after
/// which the writer is of no further use. One thread at a time.
class VideoWriter {
public:
    /// Creates exactly the local file `path`. Both sizes must be even; a frame rate that no video has counts as 30.
    VideoWriter(const std::filesystem::path& path, int width, int height, float fps);
    ~VideoWriter();

    /// Width x height pixels of the bytes R, G, B, A, bottom row first. Alpha is ignored.
    void Append(std::span<const std::byte> rgbaBottomUp);
    /// Completes and closes the file; a video without a frame is a failure.
    void Finish();

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace quorvane::platform
