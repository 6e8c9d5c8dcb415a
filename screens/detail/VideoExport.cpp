/*
 * Draws the kept frames one at a time and feeds them to an encoder that writes to a pending file,
 * which is committed only after the encoder has finished. WriteAsync awaits WriteFile, which sets
 * up the file and the encoder and awaits AppendKeptFrames. That one yields to the frame loop after
 * each frame, so the overlay can show progress and a cancel can be noticed. Ordinary endings
 * travel up as an Outcome and others as exceptions; WriteAsync turns both into a Written.
 */
#include "screens/detail/VideoExport.h"

#include "host/image/FacePipelineRunner.h"
#include "host/video/VideoEncoderFactory.h"
#include "platform/files/PendingFile.h"
#include "platform/loop/FrameLoop.h"
#include "screens/detail/Annotation.h"
#include "screens/shell/AppController.h"
#include "screens/shell/UserFileError.h"

#include <algorithm>

namespace quorvane::VideoExport {

using platform::Task;
namespace Log = platform::Log;

namespace {

/// The side of the aligned crop.
constexpr int FrameSize = 1024;

enum class Outcome { Complete, NoEncoder, Canceled, NoFrameDrawn, Failed };

/// As many bytes as fit; the rest of `dst` stays as it is.
void CopyPixelBytes(std::span<const Rgba32> pixels, std::span<std::byte> dst) {
    std::copy_n(std::as_bytes(pixels).begin(), std::min(pixels.size_bytes(), dst.size()), dst.begin());
}

/// A frame that cannot be drawn is left out, but a video of none at all is no video.
Task<Outcome> AppendKeptFrames(const FaceClip& clip, MeasureSelection& selection, IVideoEncoder& encoder) {
    AppController& app = AppController::Instance();
    // Shared with the overlay's callback, so the flag stays valid for as long as either of them
    // holds it.
    const auto canceled = std::make_shared<bool>(false);
    app.ShowProcessing([canceled] { *canceled = true; }, "Exporting...");
    co_await platform::NextFrame();

    const float startTime = platform::FrameLoop::Current().Now();
    // One buffer serves all the frames, each overwriting the one before.
    std::vector<std::byte> buffer(sizeof(Rgba32) * FrameSize * FrameSize);
    bool appendedAny = false;
    for (int index = clip.CutStart; index <= clip.CutEnd && !*canceled; ++index) {
        if (auto context =
                BuildAnnotatedContext(clip.Source().GetAlignedCrop(index), clip.Frames()[index], selection)) {
            CopyPixelBytes(context->Pixels(), buffer);
            if (!encoder.AppendFrame(buffer))
                co_return Outcome::Failed;
            appendedAny = true;
        }
        // Frames left out count too, so the progress reaches the total: in a range of 10 to 20,
        // index 10 gives 1 and index 20 gives 11.
        const int done = index - clip.CutStart + 1;
        app.SetProcessingStatus(AppController::FormatFrameProgress(done, clip.KeptCount(), startTime));
        co_await platform::NextFrame();
    }
    // Checked again after the loop, since a cancel during the wait after the last frame still
    // counts.
    if (*canceled)
        co_return Outcome::Canceled;
    co_return appendedAny ? Outcome::Complete : Outcome::NoFrameDrawn;
}

Task<Outcome> WriteFile(const FaceClip& clip, MeasureSelection& selection, const std::filesystem::path& path,
                        Existing existing) {
    platform::PendingFile file =
        existing == Existing::Replace ? platform::PendingFile(path) : platform::PendingFile::UnderFreeName(path);
    const auto encoder = VideoEncoderFactory::Create(file.Path(), FrameSize, FrameSize, clip.Fps());
    if (!encoder)
        co_return Outcome::NoEncoder;
    Outcome outcome = co_await AppendKeptFrames(clip, selection, *encoder);
    // Finish is called only when every kept frame has been gone through and at least one appended;
    // its failure makes the whole export fail.
    if (outcome == Outcome::Complete && !encoder->Finish())
        outcome = Outcome::Failed;
    // The disk's reason, for the user, under the name the user knows.
    if (outcome == Outcome::Failed && encoder->Failure())
        throw platform::FileError("write", path, encoder->Failure());
    // Returns without a commit, which leaves whatever was at the path untouched.
    if (outcome != Outcome::Complete)
        co_return outcome;
    if (existing == Existing::Replace)
        file.Commit();
    else
        file.CommitUnderFreeName();
    co_return Outcome::Complete;
}

/// Why the video is not complete, for the user, unless it was cancelled.
std::string Why(Outcome outcome, const std::exception_ptr& error, const std::filesystem::path& path) {
    if (error)
        return UserFileError::WhyNotWritten(error, path.parent_path());
    switch (outcome) {
    case Outcome::NoFrameDrawn:
        return "None of its frames could be drawn with their measures.";
    case Outcome::NoEncoder:
    case Outcome::Failed:
        return "The video could not be written.";
    // Complete and Canceled: neither has a failure to explain.
    default:
        return "";
    }
}

} // namespace

// The clip and the path are held by value across the waits, but `selection` is a reference and
// must outlive the task.
Task<Written> WriteAsync(std::shared_ptr<FaceClip> clip, MeasureSelection& selection, std::filesystem::path path,
                         Existing existing) {
    // Stays Failed when WriteFile throws, as nothing is assigned then.
    Outcome outcome = Outcome::Failed;
    std::exception_ptr error;
    try {
        outcome = co_await WriteFile(*clip, selection, path, existing);
    } catch (...) {
        error = std::current_exception();
        Log::Error("[FaceDetailView] Video export failed: " + FacePipelineRunner::SafeDescribe(error));
    }
    // Placed after the catch so that the overlay goes away on success, cancel and exception alike.
    AppController::Instance().HideProcessing();
    if (outcome == Outcome::Failed || outcome == Outcome::NoFrameDrawn)
        Log::Warning("[FaceDetailView] Video export did not complete: " + path.string());
    co_return Written{.Complete = outcome == Outcome::Complete, .Failure = Why(outcome, error, path)};
}

} // namespace quorvane::VideoExport
