/*
 * Starts the photo analysis and the rotation guess on a worker, and turns the exceptions that such
 * work can end with into text. Read rethrows a stored exception to learn its type and message.
 * SafeDescribe joins the two, while SafeMessage first picks out the errors that have a wording of
 * their own.
 */
#include "host/image/FacePipelineRunner.h"

#include "core/face/QuorvaneConstants.h"
#include "core/pipeline/FacePipeline.h"
#include "platform/files/Files.h"
#include "platform/loop/FrameLoop.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>

namespace quorvane::FacePipelineRunner {

namespace {

struct ErrorText {
    std::string Type;
    std::string Message;
};

/// The type of the exception that is being handled.
std::string CaughtTypeName() {
    // The runtime knows a current exception only while a handler is active, so call this from
    // inside a catch block.
    const char* mangled = abi::__cxa_current_exception_type()->name();
    // The demangled name is allocated with malloc and must go back through free. When demangling
    // fails the pointer is null and the raw name is used.
    const std::unique_ptr<char, decltype(&std::free)> readable(abi::__cxa_demangle(mangled, nullptr, nullptr, nullptr),
                                                               &std::free);
    return readable ? readable.get() : mangled;
}

ErrorText Read(const std::exception_ptr& error) {
    if (!error)
        return {"no error", ""};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& known) {
        return {CaughtTypeName(), known.what()};
    } catch (...) {
        return {CaughtTypeName(), ""};
    }
}

} // namespace

platform::Task<std::optional<FacePipelineResult>> RunAsync(const FaceImage& img, int rotAngle, bool flipHorizontal,
                                                           FacePose forcePose) {
    // Captured by value, because the caller's references may have ended by the time the worker
    // starts.
    return platform::RunOnWorker([=] {
        return FacePipeline::Run(img, rotAngle, flipHorizontal, forcePose, QuorvaneConstants::DefaultTiltThreshold,
                                 true);
    });
}

platform::Task<int> SuggestRotationAsync(const FaceImage& img) {
    return platform::RunOnWorker([img] { return FacePipeline::SuggestRotation(img); });
}

std::string SafeDescribe(const std::exception_ptr& error) {
    const ErrorText text = Read(error);
    return text.Message.empty() ? text.Type : text.Type + ": " + text.Message;
}

std::string SafeMessage(const std::exception_ptr& error) {
    // The user reads this: a file's error names no temporary file, and no error its type.
    try {
        // A null error must not be rethrown. It skips the handlers, Read gives it an empty
        // message, and the general sentence at the end is returned.
        if (error)
            std::rethrow_exception(error);
    } catch (const platform::FileError& failed) {
        return failed.UserMessage();
    } catch (const std::bad_alloc&) {
        // Fixed wording, since the what() of bad_alloc is not meant for users.
        return "There is not enough memory for this.";
    } catch (...) {
        // Read below.
    }
    const ErrorText text = Read(error);
    return text.Message.empty() ? "An unexpected error occurred." : text.Message;
}

} // namespace quorvane::FacePipelineRunner
