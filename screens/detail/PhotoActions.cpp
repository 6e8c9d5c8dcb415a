/*
 * Carries out what the user asks of a stored entry and keeps the catalog and the screen in step.
 * Deletion is a direct call after a confirmation. Rotating, recalculating and forcing a pose run
 * as coroutines: they take the stored original, analyse it and meet in ReplacePhoto, which stores
 * the outcome before it touches the clip. These coroutines hold the clip themselves, since the
 * screen may move on to another item while they wait.
 */
#include "screens/detail/PhotoActions.h"

#include "host/catalog/CorruptFile.h"
#include "host/catalog/FaceCatalog.h"
#include "host/catalog/StillFrameSource.h"
#include "host/image/FaceImageBridge.h"
#include "host/image/FacePipelineRunner.h"
#include "platform/loop/FrameLoop.h"
#include "screens/detail/ForcedPose.h"
#include "screens/shell/AppController.h"

#include <fmt/format.h>

namespace quorvane {

using platform::Task;
namespace Log = platform::Log;

namespace {

constexpr const char* RotateFailed = "Rotate Failed";
constexpr const char* CannotRotate = "The photo could not be rotated.";
constexpr const char* RecalculateFailed = "Recalculate Failed";
constexpr const char* CannotReanalyze = "The photo could not be re-analyzed.";
constexpr const char* NoFaceKept = "No face was found in it this time, so it keeps the analysis it had.";

// The pose's numeric value is the index, so the names have to stand in the order of FacePose.
const char* NameOf(FacePose pose) {
    constexpr std::array Names{"Frontal", "Lateral", "Quarter", "Detect"};
    return Names[static_cast<std::size_t>(pose)];
}

} // namespace

PhotoActions::PhotoActions(ui::Node& canvas, ShownItem& item, Action redraw)
    : _item(item), _redraw(std::move(redraw)), _deleteConfirm(canvas,
                                                              {.Name = "DeleteConfirmPanel",
                                                               .CardName = "DeleteCard",
                                                               .CardHeight = 420,
                                                               .Title = "Delete this photo?",
                                                               .ShrinksToFit = false},
                                                              [this] { CloseDeleteConfirm(); }),
      _photoTools(canvas,
                  {.Name = "PhotoToolsPopup", .CardName = "PhotoToolsCard", .CardHeight = 460, .Title = "Photo Tools"},
                  [this] { ClosePhotoToolsPopup(); }) {
    ui::Node& answers = _deleteConfirm.AddList("DeleteList", 130);
    AddExportRow(answers, "Delete", Theme::Danger, [this] { OnDeleteConfirm(); });
    AddExportRow(answers, "Cancel", Theme::Neutral, [this] { CloseDeleteConfirm(); });
    _deleteConfirm.SetKeyChoices([this] { OnDeleteConfirm(); });

    ui::Node& tools = _photoTools.AddList("PhotoToolsList");
    AddExportRow(tools, "Recalculate", Theme::Neutral, [this] { OnRecalculateRow(); });
    AddExportRow(tools, "Rotate (90 CW)", Theme::Neutral, [this] { OnRotateRow(); });
    AddExportRow(tools, "Cancel", Theme::Cancel, [this] { ClosePhotoToolsPopup(); });
}

void PhotoActions::OnDeleteButton() {
    if (_item.Entry())
        _deleteConfirm.Open();
}

void PhotoActions::OnDeleteConfirm() {
    CloseDeleteConfirm();
    if (const auto entry = _item.Entry()) {
        try {
            FaceCatalog::Instance().Delete(entry->Id);
        } catch (const std::exception& error) {
            // The entry is still there, and stays shown.
            Log::Warning("[FaceDetailView] Delete failed: " + std::string(error.what()));
            const std::string what =
                entry->IsVideo() ? "This video could not be deleted." : "This photo could not be deleted.";
            _routines.Start(AppController::Instance().ShowAlertAsync(
                "Delete Failed", what + "\n\n" + FacePipelineRunner::SafeMessage(std::current_exception()), "OK"));
            // Returning here keeps the detail screen open; the switch to the catalog below is for
            // a deletion that worked.
            return;
        }
        AppController::Instance().ShowCatalog();
    }
}

void PhotoActions::OnPhotoToolsButton() {
    if (_item.Entry())
        _photoTools.Open();
}

void PhotoActions::OnRecalculateRow() {
    ClosePhotoToolsPopup();
    // No key is passed for storing: the pose is the one the entry already has, so only the
    // analysis changes.
    if (const auto entry = _item.Entry())
        _routines.Start(RecalculateAsync(_item.Clip(), ParseForcedPose(entry->ForcedPose)));
}

void PhotoActions::OnRotateRow() {
    ClosePhotoToolsPopup();
    OnRotateButton();
}

void PhotoActions::OnRotateButton() {
    if (_item.Entry() && !AppController::ResumeInputGuardActive())
        _routines.Start(RotateAsync(_item.Clip()));
}

void PhotoActions::OnPoseRowTapped(std::size_t index) {
    // Tapping the pose that is already in force starts nothing; Recalculate is the way to repeat
    // an analysis.
    if (const auto entry = _item.Entry(); entry && entry->ForcedPose != PoseKeys[index])
        _routines.Start(ForcePoseAsync(_item.Clip(), PoseKeys[index]));
}

// The clip comes by value because the coroutine's frame must own it across the waits: the screen
// may release its item while the question is open.
Task<> PhotoActions::RotateAsync(std::shared_ptr<FaceClip> clip) {
    AppController& app = AppController::Instance();
    auto answer =
        app.ShowConfirmAsync("Rotate Image", "Rotate 90° clockwise and re-analyze this photo?", "Rotate", "Cancel");
    const bool confirmed = co_await answer;
    // Back leaves the question open, so the photo may be gone from the screen by now.
    if (!confirmed || clip != _item.Clip())
        co_return;

    app.ShowProcessing();
    // The original is turned without a pause right after this, so a frame is let through first for
    // the processing screen to appear.
    co_await platform::NextFrame();
    const std::string id = clip->Entry()->Id;
    std::optional<OriginalPhoto> turned;
    // A handler cannot contain co_await, so a caught exception is kept here and reported after the
    // try block. The same pattern returns below for the analysis and for the storing.
    std::exception_ptr unreadable;
    try {
        turned = FaceCatalog::Instance().TurnedOriginal(id);
    } catch (const CorruptFile& damaged) {
        // Its message is about the file's bytes, which the user neither wrote nor can mend.
        Log::Warning(std::string("[FaceDetailView] Rotate failed: ") + damaged.what());
        unreadable = std::make_exception_ptr(CorruptFile("Its stored original photo is damaged."));
    } catch (...) {
        unreadable = std::current_exception();
    }
    if (unreadable) {
        // The button is there only while the original is, so another program has changed the entry's files since.
        auto reported =
            app.ReportFailureAsync(unreadable, "[FaceDetailView] Rotate failed: ", RotateFailed, CannotRotate);
        co_await reported;
        co_return;
    }
    std::optional<FacePipelineResult> result;
    std::exception_ptr analysisError;
    try {
        // The task gets a reference to the photo inside `turned`, which lives in this coroutine's
        // frame until the await is over.
        auto analysed = AnalyseAsync(*turned, ParseForcedPose(clip->Entry()->ForcedPose));
        result = co_await analysed;
    } catch (...) {
        analysisError = std::current_exception();
    }
    // The turned picture is stored with what is made of it, in one step, so that no crash can leave it turned under
    // the old analysis. Without a new analysis the turn is stored alone: it stays, as the user asked for it.
    std::exception_ptr error;
    try {
        // Three cases end in SaveOriginal: the analysis threw, it found no face, or ReplacePhoto
        // refused a clip that is no photo. The first two do not call ReplacePhoto at all, as the
        // empty result cuts the condition short.
        if (!result || !ReplacePhoto(*clip, std::move(*result), {.TurnedOriginal = turned->Image}))
            FaceCatalog::Instance().SaveOriginal(id, turned->Image);
    } catch (...) {
        error = std::current_exception();
    }
    if (error || analysisError) {
        // A storing error goes first when both happened, because it concerns the turn itself; an
        // analysis error alone means that the turn was kept.
        auto reported =
            error ? app.ReportFailureAsync(error, "[FaceDetailView] Rotate failed: ", RotateFailed, CannotRotate)
                  : ReportAnalysisFailureAsync(analysisError);
        co_await reported;
        co_return;
    }
    app.HideProcessing();
    // An empty result at this point means that no face was found, since an analysis that threw has
    // returned above.
    if (!result) {
        auto told = app.ShowAlertAsync(
            "Face Not Found",
            fmt::format("The photo was turned. {} Recalculate analyzes the turned photo.", NoFaceKept), "OK");
        co_await told;
    }
}

Task<> PhotoActions::ForcePoseAsync(std::shared_ptr<FaceClip> clip, std::string key) {
    // Parsed first, because the next statement moves the key away.
    const FacePose pose = ParseForcedPose(key);
    auto recalculated = RecalculateAsync(clip, pose, std::move(key));
    co_await recalculated;
}

Task<bool> PhotoActions::RecalculateAsync(std::shared_ptr<FaceClip> clip, FacePose forcePose,
                                          std::optional<std::string> storedPose) {
    // Read before the processing screen is shown, so the early exit below has no such screen to
    // take down.
    const std::optional<OriginalPhoto> original = FaceCatalog::Instance().LoadOriginal(clip->Entry()->Id);
    if (!original) {
        Log::Warning("[FaceDetailView] No original photo stored for this entry — cannot recalculate.");
        // The action is offered only while the original is there, so another program has changed the entry's files.
        auto told = AppController::Instance().ShowAlertAsync(
            RecalculateFailed,
            std::string(CannotReanalyze) + "\n\nIts stored original photo is missing or can no longer be read.", "OK");
        co_await told;
        co_return false;
    }

    AppController& app = AppController::Instance();
    app.ShowProcessing();
    co_await platform::NextFrame();

    std::exception_ptr error;
    try {
        auto analysed = AnalyseAsync(*original, forcePose);
        std::optional<FacePipelineResult> result = co_await analysed;
        // Moving from `*result` leaves the optional engaged, so the `!result` test below still
        // tells a missing face from a clip that was not replaced.
        const bool replaced = result && ReplacePhoto(*clip, std::move(*result), {.ForcedPose = std::move(storedPose)});
        app.HideProcessing();
        if (!result) {
            auto told =
                app.ShowAlertAsync(RecalculateFailed, fmt::format("{}\n\n{}", CannotReanalyze, NoFaceKept), "OK");
            co_await told;
        }
        co_return replaced;
    } catch (...) {
        // Errors from storing arrive here as well as those from the analysis. ReplacePhoto changes
        // the clip only after storing, so a failed store leaves the old analysis on screen.
        error = std::current_exception();
    }
    auto reported = ReportAnalysisFailureAsync(error);
    co_await reported;
    co_return false;
}

// `original` is a reference and the pipeline gets a view of its image, so the caller has to keep
// the photo until this task is done. Both callers hold it in their own coroutine frame.
Task<std::optional<FacePipelineResult>> PhotoActions::AnalyseAsync(const OriginalPhoto& original, FacePose pose) {
    auto analysed = FacePipelineRunner::RunAsync(FaceImageBridge::ViewOf(original.Image), original.RotAngle,
                                                 original.FlipHorizontal, pose);
    std::optional<FacePipelineResult> result = co_await analysed;
    if (!result)
        Log::Warning(fmt::format("[FaceDetailView] Recalculate found no face (pose: {}).", NameOf(pose)));
    co_return result;
}

Task<> PhotoActions::ReportAnalysisFailureAsync(const std::exception_ptr& error) {
    return AppController::Instance().ReportFailureAsync(
        error, "[FaceDetailView] Recalculate failed: ", RecalculateFailed, CannotReanalyze);
}

bool PhotoActions::ReplacePhoto(FaceClip& clip, FacePipelineResult result, const ReanalysisSource& source) {
    auto* still = dynamic_cast<StillFrameSource*>(&clip.Source());
    if (!still) {
        Log::Warning("[FaceDetailView] Recalculate is only supported for still entries.");
        return false;
    }

    // The analysis is taken from the result before the next line moves the crop out of it.
    FrameRecord frame{result.Wflw98, FaceAnalysisMeta::From(result)};
    const platform::Texture crop = FaceImageBridge::IntoTexture(std::move(result.AlignedCrop));
    // Stored first, so that the screen never shows an analysis that the entry does not have.
    FaceCatalog::Instance().SaveReanalysis(clip.Entry()->Id, crop, frame.Wflw98, frame.Analysis, source);
    still->Replace(crop);
    clip.Frames().front() = std::move(frame);
    // The clip is brought up to date even when another item is shown by now; binding and drawing
    // are for the one on screen. It is bound again because its frame has just been replaced.
    if (&clip == _item.Clip().get()) {
        _item.BindFrame(0);
        _redraw();
    }
    return true;
}

} // namespace quorvane
