#include "screens/catalog/Imports.h"

#include "core/image/ImageUtils.h"
#include "host/catalog/FaceCatalog.h"
#include "host/image/FaceImageBridge.h"
#include "host/image/FacePipelineRunner.h"
#include "host/picker/NativeImageLoader.h"
#include "host/picker/NativeImagePickerAndroid.h"
#include "host/video/VideoAnalyzer.h"
#include "host/video/VideoDecoderFactory.h"
#include "platform/files/Files.h"
#include "platform/image/ImageCodec.h"
#include "platform/loop/FrameLoop.h"
#include "platform/system/Device.h"
#include "platform/system/FreedMemory.h"
#include "platform/system/Locale.h"
#include "platform/system/SystemServices.h"
#include "screens/shell/AppController.h"
#include "screens/shell/SaveAndShowPhoto.h"
#include "screens/shell/UserFileError.h"

#include <fmt/format.h>

#include <algorithm>

namespace quorvane {

using platform::Task;
using platform::Texture;
using std::filesystem::path;
namespace Log = platform::Log;

namespace {

constexpr int MaxStillSize = 2048;
constexpr const char* FailureTitle = "Import Failed";

Texture DecodeStill(const path& file) {
    Texture texture = NativeImageLoader::CanLoad(file) ? NativeImageLoader::Load(file, MaxStillSize)
                                                       : platform::ImageCodec::LoadPhoto(file, MaxStillSize);
    if (!texture)
        Log::Warning("[CatalogView] Could not decode image: " + file.string());
    return texture;
}

/// A decoder of the staged video for the detail screen, opened beside the analysis so that the screen need not wait for
/// the video's first frame. None on a phone, whose decoders are few and made on the main thread; the clip then opens
/// the video itself.
Task<std::unique_ptr<IVideoDecoder>> OpenForDetail(path staged) {
    if (platform::Device::Current().IsMobile())
        co_return nullptr;
    auto opened = VideoDecoderFactory::OpenAsync(std::move(staged));
    co_return co_await opened;
}

/// The frame that the detail screen shows first, read while a worker writes the entry instead of after: the decoder
/// keeps the frame it read last, and reads the next ones ahead.
void ReadWhileSaving(IVideoDecoder* decoder, int frame) {
    if (decoder)
        static_cast<void>(decoder->TryReadFrame(frame));
}

/// Ends once the overlay just shown is on screen. Where the probe holds the main thread, that is in the next frame, so
/// that the frame which draws the overlay ends first; elsewhere as soon as that frame has drawn it.
Task<> OverlayDrawn() {
    return VideoDecoderFactory::OpensOnMainThread() ? platform::NextFrame() : platform::NextPaint();
}

Task<> ReportUnopenedVideo() {
    AppController& app = AppController::Instance();
    app.HideProcessing();
    return app.ShowAlertAsync(FailureTitle, std::string(Imports::UnopenedVideoMessage), "OK");
}

/// `stored` where the file keeps its pictures at a larger size than it shows them.
Task<> ReportOversizedVideo(int width, int height, bool stored) {
    AppController& app = AppController::Instance();
    app.HideProcessing();
    return app.ShowAlertAsync(
        FailureTitle,
        fmt::format("This video's frames are {}{} × {} pixels, larger than Quorvane can analyze: at most 4K, {} × {} "
                    "upright or on its side.\n\nExport a copy at 4K or less and import that.",
                    stored ? "stored at " : "", width, height, VideoAnalyzer::MaxFrameSide,
                    VideoAnalyzer::MaxFramePixels / VideoAnalyzer::MaxFrameSide),
        "OK");
}

/// A file named to be imported that cannot even be opened: what it is, is never known.
Task<> ReportUnreadable(const path& file, const std::exception_ptr& error) {
    Log::Warning("[CatalogView] Cannot read the file to import: " + FacePipelineRunner::SafeDescribe(error));
    return AppController::Instance().ShowAlertAsync(
        FailureTitle,
        UserFileError::Message("This file could not be imported:", file, UserFileError::WhyNotRead(error)), "OK");
}

/// A file that was read but holds no photo that can be decoded: the log has said so.
Task<> ReportNoPicture(const path& file) {
    AppController& app = AppController::Instance();
    app.HideProcessing();
    const std::string why = fmt::format(
        "It holds no photo that Quorvane can read: it may be damaged or cut short, in a format that Quorvane does not "
        "read, or larger than {} megapixels.",
        platform::ImageCodec::MaxPhotoPixels / 1'000'000);
    return app.ShowAlertAsync(FailureTitle, UserFileError::Message("This file could not be imported:", file, why),
                              "OK");
}

Task<std::optional<path>> PickFromGallery() {
    const platform::Promise<std::optional<path>> picked;
    platform::SystemServices::Current().PickMedia(
        "Select a photo or video", true, [picked](std::optional<path> file) { picked.Resolve(std::move(file)); });
    return picked.Wait();
}

Task<bool> AskAboutLongVideo(int frameCount) {
    const std::string limit = platform::Locale::Grouped(VideoAnalyzer::MaxFrames);
    return AppController::Instance().ShowConfirmAsync(
        "Long Video",
        fmt::format("This video has {} frames; Quorvane analyzes at most {}, so only the beginning would be imported."
                    "\n\nTo study a specific gesture, trim the video down to that clip first and import the trimmed "
                    "copy.",
                    platform::Locale::Grouped(frameCount), limit),
        "Analyze First " + limit, "Cancel");
}

} // namespace

void Imports::OnImportButton() {
    _tasks.Start(RunPhotoPickerImportAsync());
}

Task<> Imports::RunPhotoPickerImportAsync() {
    auto pick = NativeImagePickerAndroid::IsSupported()
                    ? NativeImagePickerAndroid::PickAsync(VideoDecoderFactory::IsSupported())
                    : PickFromGallery();
    if (const std::optional<path> file = co_await pick)
        RunImportAsync(*file);
}

void Imports::RunImportAsync(const path& file) {
    if (VideoDecoderFactory::IsVideoPath(file))
        RunVideoImportAsync(file);
    else if (!_processing && IsReadable(file))
        RunStillImportAsync([file] { return DecodeStill(file); }, "import", file);
}

bool Imports::IsReadable(const path& file) {
    try {
        platform::Files::RequireReadable(file);
        return true;
    } catch (...) {
        _tasks.Start(ReportUnreadable(file, std::current_exception()));
        return false;
    }
}

void Imports::ImportFromTexture(const Texture& texture) {
    if (texture)
        RunStillImportAsync([texture] { return texture; }, "paste");
}

void Imports::RunStillImportAsync(Decode decode, std::string label, path source) {
    if (std::exchange(_processing, true))
        return;
    _canceled = false;
    _tasks.Start(Conclude(ImportStill(std::move(decode), std::move(label), std::move(source)),
                          "[CatalogView] Import failed: ", "The image could not be imported."));
}

void Imports::RunVideoImportAsync(const path& file) {
    if (_processing)
        return;
    if (!VideoDecoderFactory::IsSupported()) {
        Log::Warning("[CatalogView] Video import isn't supported on this platform yet (no decoder).");
        AppController::Instance().ShowCatalog();
        AppController::Instance().Tell(FailureTitle, "This device has no video decoder that Quorvane can use, so it "
                                                     "cannot import videos. Photos can be imported.");
        return;
    }
    if (!IsReadable(file))
        return;
    _processing = true;
    _canceled = false;
    _tasks.Start(
        Conclude(ImportVideo(file), "[CatalogView] Video import failed: ", "The video could not be imported."));
}

Task<> Imports::Conclude(Task<> steps, const char* logPrefix, const char* what) {
    std::exception_ptr error;
    try {
        co_await steps;
    } catch (...) {
        error = std::current_exception();
    }
    AppController& app = AppController::Instance();
    if (error) {
        auto alert = app.ReportFailureAsync(error, logPrefix, FailureTitle, what);
        co_await alert;
    }
    FaceCatalog::Instance().DiscardStaged(std::exchange(_stagedPath, {}));
    app.HideProcessing();
    _processing = false;
    // The import's memory is free by now, but much of it still in malloc's hands.
    platform::ReturnFreedMemory(platform::FrameLoop::CurrentWorkers());
}

void Imports::ShowOverlay() {
    AppController::Instance().ShowProcessing([this] { _canceled = true; });
}

Task<> Imports::ImportStill(Decode decode, std::string label, path source) {
    AppController& app = AppController::Instance();
    ShowOverlay();
    app.SetProcessingStatus("Loading image...");
    // Decoding a large photo takes many frames, during which the overlay is drawn and can be cancelled. Nothing
    // changes the photo's pixels from here on, so the image shares the texture's.
    auto decoded = platform::RunOnWorker([decode = std::move(decode)] {
        const Texture texture = decode();
        return texture ? FaceImageBridge::ViewOf(texture) : FaceImage();
    });
    const FaceImage image = co_await decoded;
    if (_canceled)
        co_return;
    if (!image.IsValid()) {
        auto told = ReportNoPicture(source);
        co_await told;
        co_return;
    }
    // Encoding the original is the longest part of saving it, and needs no analysis: it goes on meanwhile, leaving a
    // core to the networks, which would otherwise wait for their turns on it. Dropped unawaited, it ends unseen.
    const int besideTheNetworks = std::max(platform::FrameLoop::Current().Workers().Width() - 1, 1);
    auto encodingOriginal = platform::RunOnWorker([image, besideTheNetworks] {
        return platform::ImageCodec::EncodePng(FaceImageBridge::IntoTexture(image), besideTheNetworks);
    });

    int rotAngle = 0;
    if (image.Width() > image.Height()) {
        app.SetProcessingStatus("Detecting orientation...");
        rotAngle = co_await FacePipelineRunner::SuggestRotationAsync(image);
        if (_canceled)
            co_return;
    }

    app.SetProcessingStatus("Analyzing...");
    std::optional<FacePipelineResult> result =
        co_await FacePipelineRunner::RunAsync(image, rotAngle, false, FacePose::Detect);
    if (_canceled)
        co_return;
    if (!result) {
        // Shown as the analysis saw it, a cut-out on white.
        app.ShowFaceNotFound(false, FaceImageBridge::ToTexture(ImageUtils::OnWhite(image)));
        co_return;
    }
    std::vector<std::uint8_t> originalPng = co_await encodingOriginal;
    auto shown = SaveAndShowPhoto(std::move(*result), std::move(label), image, rotAngle, std::move(originalPng));
    co_await shown;
}

Task<> Imports::ImportVideo(path file) {
    ShowOverlay();
    Task<> overlayDrawn = OverlayDrawn();
    // Counting the frames may read the whole video: where that holds the main thread, the overlay is drawn first.
    // Elsewhere it is drawn while workers probe and copy the video, and the analysis waits for it.
    if (VideoDecoderFactory::OpensOnMainThread())
        co_await overlayDrawn;
    auto probing = VideoDecoderFactory::ProbeAsync(file);
    const std::optional<VideoDecoderFactory::Probed> probed = co_await probing;
    if (_canceled)
        co_return;
    // A file that is there but is no video is refused before it is copied, which may take long. Copying what is
    // missing fails with its own reason.
    if (std::error_code unknown; !probed && std::filesystem::is_regular_file(file, unknown)) {
        auto alert = ReportUnopenedVideo();
        co_await alert;
        co_return;
    }
    if (probed && !VideoAnalyzer::CanAnalyzeFramesOf(probed->Width, probed->Height)) {
        auto alert = ReportOversizedVideo(probed->Width, probed->Height, false);
        co_await alert;
        co_return;
    }
    // The decoder holds pictures at the stored size, which is larger than the one shown where pixels are narrow.
    if (probed && !VideoAnalyzer::CanAnalyzeFramesOf(probed->StoredWidth, probed->StoredHeight)) {
        auto alert = ReportOversizedVideo(probed->StoredWidth, probed->StoredHeight, true);
        co_await alert;
        co_return;
    }
    if (probed && probed->FrameCount > VideoAnalyzer::MaxFrames) {
        AppController::Instance().HideProcessing();
        const bool goOn = co_await AskAboutLongVideo(probed->FrameCount);
        if (!goOn)
            co_return;
        ShowOverlay();
        overlayDrawn = OverlayDrawn();
    }
    AppController::Instance().SetProcessingStatus("Copying video...");
    auto staged = FaceCatalog::Instance().StageVideo(std::move(file));
    _stagedPath = co_await staged;
    if (!overlayDrawn.IsDone())
        co_await overlayDrawn;
    if (!_canceled)
        co_await AnalyzeStagedVideo();
}

Task<> Imports::AnalyzeStagedVideo() {
    AppController& app = AppController::Instance();
    const auto progress = [&app, startTime = platform::FrameLoop::Current().Now()](int done, int total) {
        app.SetProcessingStatus(AppController::FormatFrameProgress(done, total, startTime));
    };
    auto forDetail = OpenForDetail(_stagedPath);
    auto analysis = VideoAnalyzer::AnalyzeAsync(_stagedPath, progress, [this] { return _canceled; });
    VideoAnalyzer::Result result = co_await analysis;
    if (_canceled)
        co_return;

    if (result.Outcome == VideoAnalyzer::Outcome::OpenFailed) {
        auto alert = ReportUnopenedVideo();
        co_await alert;
    } else if (result.Outcome == VideoAnalyzer::Outcome::NoFaces) {
        app.ShowFaceNotFound(false, {});
    } else if (result.Outcome == VideoAnalyzer::Outcome::Ok) {
        const int firstShown = result.Frames.front().SourceFrame;
        auto saved = FaceCatalog::Instance().SaveVideo(_stagedPath, std::move(result.Frames), result.Fps,
                                                       result.Thumbnail, "import", true);
        // The staged copy is moved into the entry, and a decoder that has it open reads on.
        std::unique_ptr<IVideoDecoder> decoder = co_await forDetail;
        ReadWhileSaving(decoder.get(), firstShown);
        const FaceCatalog::EntryPtr entry = co_await saved;
        if (auto clip = FaceCatalog::Instance().LoadClip(entry->Id, std::move(decoder)))
            app.ShowDetail(std::move(clip));
        else
            app.ShowCatalog();
    }
}

} // namespace quorvane
