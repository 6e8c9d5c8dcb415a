// Creates video files where the platform can write them: on the desktop.
#pragma once

#include "host/video/IVideoEncoder.h"

#include <filesystem>
#include <memory>

namespace quorvane::VideoEncoderFactory {

[[nodiscard]] bool IsSupported();

/// Starts an H.264 MP4 file at exactly `path`, whatever its extension. Both sizes must be even; a frame rate that no
/// video has counts as 30. Null, with a warning in the log, when there is no encoder or the file cannot be made; a
/// platform::FileError, logged too, when the system refuses it, a full disk say.
[[nodiscard]] std::unique_ptr<IVideoEncoder> Create(const std::filesystem::path& path, int width, int height,
                                                    float fps);

} // namespace quorvane::VideoEncoderFactory
