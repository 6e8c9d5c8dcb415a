// The analysis of one photo on a worker, while the main thread keeps running frames.
#pragma once

#include "core/pipeline/FacePipelineResult.h"
#include "platform/loop/Task.h"

#include <exception>
#include <optional>
#include <string>

/// Only one of these tasks may run at a time. Their network runs are carried to the main thread, so await them and
/// never block on them. The image is shared with the worker: leave its pixels alone meanwhile.
namespace quorvane::FacePipelineRunner {

platform::Task<std::optional<FacePipelineResult>> RunAsync(const FaceImage& img, int rotAngle, bool flipHorizontal,
                                                           FacePose forcePose);
/// Yields 0 or 90.
platform::Task<int> SuggestRotationAsync(const FaceImage& img);

/// The error's type and message, for the log.
std::string SafeDescribe(const std::exception_ptr& error);
/// The error's message, or its type when it has none, for the user.
std::string SafeMessage(const std::exception_ptr& error);

} // namespace quorvane::FacePipelineRunner
