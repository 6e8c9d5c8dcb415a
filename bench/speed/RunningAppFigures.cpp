#include "bench/speed/Figures.h"

#include "core/pipeline/FacePipeline.h"
#include "harness/Portraits.h"
#include "host/image/FaceImageBridge.h"
#include "host/inference/TellurQuorvaneInference.h"
#include "host/video/VideoAnalyzer.h"
#include "host/video/VideoDecoderFactory.h"
#include "platform/loop/FrameLoop.h"
#include "screens/catalog/CatalogView.h"
#include "screens/detail/FaceDetailView.h"
#include "screens/shell/AppController.h"

#include <QEventLoop>

namespace quorvane::bench {

namespace fs = std::filesystem;
using platform::FrameLoop;

namespace {

constexpr double FrameMilliseconds = 1000.0 / 60;
constexpr int VideoFrames = 240;
/// The floating-point operations of a video frame's networks, two a multiply-add of their convolutions and matrix
/// products, as count_flops.py counts them in the default models: the face detector on a face it is sure of, and the
/// landmark network with its front branch. The rest of their work is too little to count.
constexpr double DetectorGflop = 0.0615;
constexpr double LandmarksFrontGflop = 0.269 + 0.364;

/// Lets the app run until a frame has been painted after which `done` holds.
void RunUntil(const std::function<bool()>& done) {
    QEventLoop events;
    const platform::Subscription afterPainting = FrameLoop::Current().Present.Add([&] {
        if (FrameLoop::Current().PaintsThisFrame() && done())
            events.quit();
    });
    events.exec();
}

/// From the path to the drawn detail screen.
double TimeImport(const fs::path& file) {
    AppController& app = AppController::Instance();
    app.ShowCatalog();
    RunUntil([] { return true; });
    const Stopwatch watch;
    CatalogView::Instance().ImportFromPath(file);
    RunUntil([&] { return !app.IsProcessing(); });
    if (!app.Detail().IsViewingClip())
        throw std::runtime_error("The import of " + file.string() + " failed.");
    return watch.Milliseconds();
}

void MeasurePhotoImport(TimedNetworks& networks, const fs::path& photo) {
    std::vector<double> whole;
    std::vector<double> inside;
    for (int repeat = 0; repeat < 7; ++repeat) {
        networks.TakeMilliseconds();
        whole.push_back(TimeImport(photo));
        inside.push_back(networks.TakeMilliseconds());
    }
    PrintRatio("import_over_networks", "import_ms", Median(whole), "import_networks_ms", Median(inside));
}

struct FrameCosts {
    /// Medians over the frames: reading every frame in turn, and the networks over those with a face.
    double Decoding = 0;
    double Networks = 0;
};

/// What the frames cost in decoding and networks alone. Decoding is timed in a pass of its own, where nothing else
/// runs while the next frame is decoded ahead.
FrameCosts TimeFrames(TimedNetworks& networks, const fs::path& video) {
    std::vector<double> decoding;
    {
        const auto decoder = VideoDecoderFactory::Open(video);
        for (int index = 0; index < decoder->FrameCount(); ++index) {
            const Stopwatch watch;
            static_cast<void>(decoder->TryReadNext());
            decoding.push_back(watch.Milliseconds());
        }
    }
    // Each frame as the import analyses it, after the one before.
    const auto decoder = VideoDecoderFactory::Open(video);
    std::vector<double> inside;
    std::vector<Vec2> previous;
    for (int index = 0; index < decoder->FrameCount(); ++index) {
        const platform::Texture frame = decoder->TryReadNext();
        networks.TakeMilliseconds();
        auto face = VideoAnalyzer::AnalyzeFrame(FaceImageBridge::ViewOf(frame), previous);
        previous = face ? std::move(face->Wflw98) : std::vector<Vec2>();
        if (face)
            inside.push_back(networks.TakeMilliseconds());
    }
    return {Median(decoding), Median(inside)};
}

/// The networks' time for one frame when each run has a single thread, in networks loaded for that alone.
double TimeOneThreadNetworks(TimedNetworks& appNetworks, const fs::path& video) {
    TellurQuorvaneInference alone(NetworkThreads{.Detector = 1, .Landmarks = 1, .Segmentation = 1});
    alone.Load();
    double milliseconds = 0;
    {
        TimedNetworks timed(alone);
        milliseconds = TimeFrames(timed, video).Networks;
    }
    FacePipeline::Initialize(&appNetworks, &appNetworks.WindowThreads);
    return milliseconds;
}

/// The analysis of the import on its own, in the running app: from opening the video to the last frame's result.
double TimeAnalysis(const fs::path& video) {
    const Stopwatch watch;
    auto analysis = VideoAnalyzer::AnalyzeAsync(video, nullptr, nullptr);
    RunUntil([&] { return analysis.IsDone(); });
    if (analysis.Result().Frames.size() != VideoFrames)
        throw std::runtime_error("A frame of " + video.string() + " showed no face.");
    return watch.Milliseconds();
}

void MeasureVideoImport(TimedNetworks& networks, const fs::path& video) {
    const double peak = MatrixProductGflops();
    const double oneThread = TimeOneThreadNetworks(networks, video);
    std::vector<double> floors;
    std::vector<double> frames;
    std::vector<double> inside;
    std::vector<double> analysisFrames;
    std::vector<double> analysisInside;
    std::vector<double> outsideAnalysis;
    for (int repeat = 0; repeat < 3; ++repeat) {
        // A frame of the app, if that is more.
        const FrameCosts alone = TimeFrames(networks, video);
        floors.push_back(std::max(alone.Decoding + alone.Networks, FrameMilliseconds));
        networks.TakeMilliseconds();
        const double import = TimeImport(video);
        frames.push_back(import / VideoFrames);
        inside.push_back(networks.TakeMilliseconds() / VideoFrames);
        const double analysis = TimeAnalysis(video);
        analysisFrames.push_back(analysis / VideoFrames);
        analysisInside.push_back(networks.TakeMilliseconds() / VideoFrames);
        outsideAnalysis.push_back(import - analysis);
    }
    PrintRatio("video_over_floor", "video_frame_ms", Median(frames), "video_floor_ms", Median(floors));
    // The same numerator as above, so only the denominators are printed again.
    Print("video_over_networks", Median(frames) / Median(inside));
    Print("video_networks_ms", Median(inside));
    Print("video_over_one_thread", Median(frames) / oneThread);
    Print("one_thread_networks_ms", oneThread);
    Print("video_fps", 1000 / Median(frames));
    // How near the networks come to what one core does at their heaviest kind of work, whatever the machine.
    const double achieved = (DetectorGflop + LandmarksFrontGflop) / (Median(inside) / 1000);
    PrintRatio("networks_over_peak", "networks_gflops", achieved, "peak_gflops", peak);
    // Where the rest goes: the frames themselves, and what the import does once (probing, copying and opening the
    // video, saving it and drawing its first frame).
    PrintRatio("video_analysis_over_networks", "video_analysis_frame_ms", Median(analysisFrames),
               "video_analysis_networks_ms", Median(analysisInside));
    Print("video_outside_analysis_ms", Median(outsideAnalysis));
}

/// Plays the video that is on screen, and times the frames in which it moved on.
void MeasurePlayback() {
    ui::Canvas& canvas = AppController::Instance().Canvas();
    const auto& position = dynamic_cast<const ui::Text&>(*canvas.Find("FrameLabel"));
    const ui::Point play = canvas.Find("TBtn_play_arrow")->CanvasRect().Centre() * canvas.PixelsPerUnit();
    canvas.MouseDown(play);
    canvas.MouseUp(play);

    std::vector<double> steps;
    std::string shown = position.GetText();
    RunUntil([&] {
        const FrameLoop& loop = FrameLoop::Current();
        if (std::exchange(shown, position.GetText()) != position.GetText())
            steps.push_back(1000.0 * (loop.Now() - loop.FrameStart()));
        return steps.size() == VideoFrames / 2;
    });
    Print("playback_step_frames", Median(steps) / FrameMilliseconds);
    Print("playback_step_ms", Median(steps));
}

} // namespace

void MeasureRunningApp(TimedNetworks& networks, const fs::path& scratch) {
    MeasurePhotoImport(networks, test::WriteHeadShotJpeg(scratch / "photo.jpg", 3024, 4032));
    MeasureVideoImport(networks, test::WriteSwayingVideo(scratch / "clip.mp4", 1920, 1080, VideoFrames));
    MeasurePlayback();
}

} // namespace quorvane::bench
