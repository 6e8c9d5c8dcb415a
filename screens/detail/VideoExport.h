// Writing a video's kept frames, with their measures drawn, as an MP4 file.
#pragma once

#include "host/catalog/FaceClip.h"
#include "platform/loop/Task.h"
#include "screens/detail/MeasureSelection.h"

#include <filesystem>
#include <memory>
#include <string>

namespace quorvane::VideoExport {

/// What becomes of a file, or a link, that already has the video's name.
enum class Existing {
    /// The user chose the path and was asked about it.
    Replace,
    /// The video takes the next free name instead: "name_2.mp4" and so on.
    Keep,
};

/// How the writing ended. Unless it is complete, whatever was at the path is still there.
struct Written {
    bool Complete = false;
    /// Why it failed, in the user's words; empty when it completed or was cancelled.
    std::string Failure;
};

/// Writes one frame in each of the app's, under the processing overlay, which is up when this returns. Failures are
/// logged.
platform::Task<Written> WriteAsync(std::shared_ptr<FaceClip> clip, MeasureSelection& selection,
                                   std::filesystem::path path, Existing existing = Existing::Replace);

} // namespace quorvane::VideoExport
