#include "host/video/VideoAnalyzer.h"

#include "core/face/QuorvaneConstants.h"
#include "core/pipeline/FacePipeline.h"
#include "host/image/FaceImageBridge.h"
#include "host/image/StyleGanCrop.h"
#include "host/video/VideoDecoderFactory.h"
#include "host/video/WaitersHelp.h"
#include "platform/loop/FrameLoop.h"
#include "platform/loop/WorkerPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace quorvane::VideoAnalyzer {

namespace {

/// How long a caller helps with a finish awake before it waits for it asleep: longer than the cut takes.
constexpr auto AwakeWait = std::chrono::milliseconds(2);

/// How many free threads of the pool join the finishing thread in cutting the next frame's window, where the pool has
/// at least CutHelpersFromCores: the cut then mostly ends before the next frame's face detector, which the landmark
/// network had waited for. On fewer cores the networks' thread, the finish, the reader and the decoder's threads take
/// them all, and a helper woken beside them kept more frames waiting for a core than it saved (measured on five).
constexpr int CutHelpers = 2;
constexpr int CutHelpersFromCores = 8;

/// The threads of the cut of the frame after a finished one: the finishing thread, the one that waits for it, and
/// the pool's helpers where it has cores for them.
WaitersHelp CutThreads(platform::WorkerPool* pool) {
    return WaitersHelp(pool, pool && pool->Width() >= CutHelpersFromCores ? CutHelpers : 0);
}

/// A frame finished, and the landmark network's window of the frame after it that its landmarks place.
struct Finished {
    VideoFrameData Frame;
    FacePipeline::Followed NextWindow;
};

/// A frame whose face the networks have found, and whose own pixels are still to be read, with the frame after it.
struct Found {
    int Index = 0;
    platform::Texture Frame;
    SpigaLandmarkDetector::Detection Face;
    platform::Texture Next;

    /// On its thread alone: shared out further beside the networks, it waited for more threads to wake than they saved.
    /// The next frame's window is cut on the same thread straight after, shared out on `cut`: cut on a thread of its
    /// own, that thread had to be woken for the finished landmarks, and one frame in eight waited several
    /// milliseconds for it. Helpers woken as the cut begins only take the bands that are left when they come.
    [[nodiscard]] Finished Finish(Parallel& cut) {
        FacePipelineResult face = FacePipeline::FinishFrontal(FaceImageBridge::ViewOf(Frame), std::move(Face), nullptr);
        Finished finished{{Index, std::move(face.Wflw98), std::move(face.HeadPose), face.Pix2mm}, std::nullopt};
        if (Next)
            finished.NextWindow =
                FacePipeline::CutFollowed(FaceImageBridge::ViewOf(Next), finished.Frame.RawLandmarks, &cut);
        return finished;
    }
};

/// Work that either of two threads does, whichever comes first: a free thread of the pool that it is begun on, or
/// the one that takes its result, so that a thread that wakes late keeps nobody waiting. The other waits for it.
template <class Result>
class FirstComer {
public:
    /// Whether this caller is the one to do it.
    bool Claim() { return !_claimed.exchange(true); }
    /// Keeps what `work` answers, or its error, and wakes whoever waits.
    template <class Work>
    void Do(Work work) {
        try {
            _result = work();
        } catch (...) {
            _error = std::current_exception();
        }
        const std::scoped_lock lock(_mutex);
        _done = true;
        _ended.notify_all();
    }
    void Wait() {
        std::unique_lock lock(_mutex);
        _ended.wait(lock, [this] { return _done; });
    }
    /// Once done: the result, or its error rethrown.
    [[nodiscard]] Result Take() {
        if (_error)
            std::rethrow_exception(_error);
        return std::move(*_result);
    }

    /// Begins `shared`'s work, whose FirstComer is `shared->Job`, on a free thread of the pool, if there is one.
    template <class Shared>
    static void BeginOnPool(const std::shared_ptr<Shared>& shared) {
        if (platform::WorkerPool* pool = platform::FrameLoop::CurrentWorkers())
            static_cast<void>(pool->TryStart([shared] {
                if (shared->Job.Claim())
                    shared->Do();
            }));
    }

private:
    std::atomic<bool> _claimed = false;
    std::optional<Result> _result;
    std::exception_ptr _error;
    std::mutex _mutex;
    std::condition_variable _ended;
    bool _done = false;
};

/// The finish of the frame found last, begun as soon as it is found, and taken when the next frame's window is
/// needed: by then it has mostly been done beside the painting and that frame's face detector.
class Finishing {
public:
    Finishing() = default;
    Finishing(const Finishing&) = delete;
    Finishing& operator=(const Finishing&) = delete;
    /// Waits for a finish in progress, which reads the pipeline's state, and drops one not begun.
    ~Finishing() {
        if (_shared && !_shared->Job.Claim())
            _shared->Job.Wait();
    }

    [[nodiscard]] bool Pending() const { return _shared != nullptr; }

    /// Only when none is pending.
    void Begin(Found found) {
        _shared = std::make_shared<Shared>(std::move(found), platform::FrameLoop::CurrentWorkers());
        FirstComer<Finished>::BeginOnPool(_shared);
    }

    /// The finished frame; an error of its finish is rethrown here. Only when one is pending.
    [[nodiscard]] Finished Take() {
        const std::shared_ptr<Shared> shared = std::move(_shared);
        if (shared->Job.Claim())
            shared->Do();
        else
            shared->WaitHelping();
        return shared->Job.Take();
    }

private:
    struct Shared {
        explicit Shared(Found found, platform::WorkerPool* pool)
            : Frame(std::move(found)), Cut(CutThreads(pool)), WaitsAwake(pool && pool->WaitsAwake()) {}

        void Do() {
            Job.Do([this] { return Frame.Finish(Cut); });
            Finishing.store(false, std::memory_order_release);
        }
        /// Helps with the cut, which by then is nearly always under way, awake: woken, the caller waited for a core
        /// for up to several milliseconds on a busy machine. A finish that is not near its end is waited for asleep,
        /// and every finish where the pool does not wait awake: there the finish needs the core that this would take.
        void WaitHelping() {
            if (WaitsAwake) {
                const auto awake = std::chrono::steady_clock::now() + AwakeWait;
                while (Finishing.load(std::memory_order_acquire) && std::chrono::steady_clock::now() < awake)
                    Cut.Help();
            }
            Job.Wait();
        }

        Found Frame;
        WaitersHelp Cut;
        const bool WaitsAwake;
        /// Until the finish ends, for a caller that waits awake.
        std::atomic<bool> Finishing = true;
        FirstComer<Finished> Job;
    };

    std::shared_ptr<Shared> _shared;
};

/// The face detector's input for the next frame, begun while this one runs the landmark network, and taken for that
/// frame's face detector.
class DetectorInputAhead {
public:
    /// For frame `index`, whose input is not yet taken: replaces any other.
    void Begin(int index, platform::Texture frame) {
        _shared = std::make_shared<Shared>(index, std::move(frame));
        FirstComer<std::vector<float>>::BeginOnPool(_shared);
    }

    /// The input of frame `index`, or none where it was not begun for that frame; an error of its making is rethrown
    /// here.
    [[nodiscard]] std::vector<float> Take(int index) {
        const std::shared_ptr<Shared> shared = std::move(_shared);
        if (!shared || shared->Index != index)
            return {};
        if (shared->Job.Claim())
            shared->Do();
        else
            shared->Job.Wait();
        return shared->Job.Take();
    }

private:
    struct Shared {
        Shared(int index, platform::Texture frame) : Index(index), Frame(std::move(frame)) {}

        void Do() {
            Job.Do([this] { return FacePipeline::DetectorInput(FaceImageBridge::ViewOf(Frame)); });
        }

        const int Index;
        const platform::Texture Frame;
        FirstComer<std::vector<float>> Job;
    };

    std::shared_ptr<Shared> _shared;
};

/// The frames in turn, each analysed as AnalyzeFrame analyses it after the one before, to the same bits. A frame with
/// a face is finished on another thread while this one goes on, and the next frame's landmark window is cut there
/// from the finished landmarks, beside the next frame's face detector, whose input is made there during this frame's
/// landmark network; the networks stay on this thread.
class Frames {
public:
    explicit Frames(Result& result) : _result(result) {}

    /// Analyses the frame, and finishes the one before; none, for a frame that cannot be read. `next` is the frame
    /// that the next call analyses, or none.
    void Add(int index, const platform::Texture& frame, const platform::Texture& next) {
        std::optional<Finished> finished;
        std::optional<SpigaLandmarkDetector::Detection> face;
        const bool follows = _finishing.Pending();
        if (frame) {
            // Once the frame before is finished, the threads are free for the next frame's detector input until this
            // frame's landmark network ends.
            const auto beforeLandmarks = [&] {
                FacePipeline::Followed window;
                if (follows) {
                    finished = _finishing.Take();
                    window = std::move(finished->NextWindow);
                }
                if (next)
                    _detectorInput.Begin(index + 1, next);
                return window;
            };
            face = FacePipeline::DetectFrontal(FaceImageBridge::ViewOf(frame), beforeLandmarks,
                                               _detectorInput.Take(index));
        }
        // Where the frame was not searched, the one before is finished here.
        if (follows && !finished)
            finished = _finishing.Take();
        if (finished)
            Keep(std::move(finished->Frame));
        if (face) {
            _foundFrame = frame;
            _finishing.Begin(Found{index, frame, std::move(*face), next});
        }
    }

    /// Finishes the last frame.
    void End() { Add(0, {}, {}); }

private:
    void Keep(VideoFrameData data) {
        _result.Frames.push_back(std::move(data));
        if (!_result.Thumbnail) {
            const VideoFrameData& first = _result.Frames.back();
            _result.Thumbnail = StyleGanCrop::AlignedCrop(_foundFrame, first.RawLandmarks, first.Yaw());
        }
    }

    Result& _result;
    /// The frame of the finish pending.
    platform::Texture _foundFrame;
    Finishing _finishing;
    DetectorInputAhead _detectorInput;
};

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
    Frames frames(result);
    platform::Texture frame = total > 0 ? decoder->TryReadFrame(0) : platform::Texture();
    for (int index = 0; index < total; ++index) {
        if (cancelRequested && cancelRequested())
            co_return Result{Outcome::Canceled};
        // Read a frame ahead, so that its window is cut as soon as this frame's landmarks are finished.
        platform::Texture next = index + 1 < total ? decoder->TryReadFrame(index + 1) : platform::Texture();
        frames.Add(index, frame, next);
        if (progress)
            progress(index + 1, total);
        co_await platform::NextStep();
        frame = std::move(next);
    }
    frames.End();
    if (result.Frames.empty())
        co_return Result{Outcome::NoFaces};
    result.Fps = decoder->Fps();
    co_return result;
}

} // namespace quorvane::VideoAnalyzer
