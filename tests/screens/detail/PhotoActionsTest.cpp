// Deleting an entry, and analysing its photo again.
#include "host/image/FaceImageBridge.h"
#include "platform/files/Files.h"
#include "screens/shell/AppSettings.h"
#include "tests/screens/detail/DetailDriver.h"
#include <fmt/format.h>

#include <array>
#include <atomic>
#include <ranges>

namespace quorvane::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

// Deletes, rotates and reanalyses stored photos through the buttons of the detail screen, then
// compares the entry's files, the shown image and the message card with what they were before. A
// choice starts work that FinishWork has to carry to its end before anything is compared. Failures
// come from two sides: the Inference member answers with another face, no face or an exception,
// and InjectFaults makes file operations return an error. Injected faults last until they are
// replaced, so the tests lift them before they rely on reading the files back.
void Recalculate(DetailDriver& app) {
    app.Choose("PhotoToolsBtn", "Recalculate");
    app.FinishWork();
}

// Reads the newest entry's original back from the catalog, not from the screen, so a comparison
// with it tells what was really stored. An entry must exist; if its original cannot be loaded,
// value() throws and the test fails instead of comparing an empty picture.
platform::Texture StoredOriginal() {
    return FaceCatalog::Instance().LoadOriginal(DetailDriver::Newest().Id).value().Image;
}

TEST(PhotoActions, DeletingAsksFirst) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    app.Choose("DeleteBtn", "DeleteList/Cancel");
    EXPECT_EQ(FaceCatalog::Instance().Entries().size(), 1u);
    app.Choose("DeleteBtn", "DeleteList/Delete");
    EXPECT_TRUE(app.IsShown("CatalogEmpty"));
    // The empty catalog has to survive a new start: an entry removed from memory alone would come
    // back from disk here.
    app.Restart();
    EXPECT_THAT(FaceCatalog::Instance().Entries(), IsEmpty());
}

TEST(PhotoActions, OnTheDesktopEscapeCancelsADeleteAndReturnConfirmsIt) {
    DetailDriver app(Desktop);
    app.OpenPhoto();
    app.Tap("DeleteBtn");
    // Checking both the panel and the entry matters: Escape has to close the question and must not
    // count as a yes.
    app.PressKey(Qt::Key_Escape);
    EXPECT_FALSE(app.IsShown("DeleteConfirmPanel"));
    EXPECT_EQ(FaceCatalog::Instance().Entries().size(), 1u);
    app.Tap("DeleteBtn");
    app.PressKey(Qt::Key_Return);
    EXPECT_TRUE(app.IsShown("CatalogEmpty"));
    EXPECT_THAT(FaceCatalog::Instance().Entries(), IsEmpty());
}

TEST(PhotoActions, RecalculateShowsAndStoresTheNewPupilDistance) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    // The same photo gives 176.1 mm² for this measure when it is freshly imported, as the detail
    // view's test expects, so 120.0 can come only from an analysis with the new distance.
    AppSettings::SetPupilDistMm(52);
    Recalculate(app);
    EXPECT_THAT(app.Statistics(), HasSubstr("eye.r: 120.0 mm²"));
    // Opening the entry again shows that the new value was stored and not just displayed.
    app.Reopen();
    EXPECT_THAT(app.Statistics(), HasSubstr("eye.r: 120.0 mm²"));
}

TEST(PhotoActions, AFailedRecalculateIsReportedAndChangesNothing) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    const auto stored = app.StoredFiles();
    const platform::Texture shown = app.ShownImage();
    // Set after the reference is taken: from here on a successful analysis would yield a profile,
    // with other files and another picture. That makes an unchanged entry proof of the failure
    // having been undone, not of equal results.
    app.Inference.AnswerFace(SyntheticFace::Profile());

    // Each file name stops the saving at another file, and each pass starts from the entry the
    // previous one had to leave intact. The network comes last because the text checked after the
    // loop is that of its exception.
    for (const std::string failing : {"landmarks.json", "analysis.json", "crop.png", "thumbnail.png", "network"}) {
        SCOPED_TRACE(failing);
        FailFilesContaining(failing);
        if (failing == "network")
            app.Inference.Throw("out of memory");
        Recalculate(app);
        // Lifted before the checks, which have to read the very files that were failing.
        platform::Files::InjectFaults({});
        EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Recalculate Failed");
        app.Tap("ConfirmCard/OK");

        EXPECT_EQ(app.StoredFiles(), stored);
        // Drawn afresh, from what the screen holds now.
        app.Choose("LandmarkToggle", "LandmarkToggle");
        EXPECT_TRUE(SamePixels(app.ShownImage(), shown));
    }
    // The card is closed by now but keeps its text, which belongs to the last pass.
    EXPECT_EQ(app.TextOf("ConfirmCard/Body"), "The photo could not be re-analyzed.\n\nout of memory");
}

TEST(PhotoActions, AForcedPoseIsKeptOnlyOnceItHasFoundAFace) {
    DetailDriver app(Phone);
    app.OpenPhoto(SyntheticFace::Profile());
    // Picks a row of the settings panel, which has to close at once when a pose is accepted,
    // before the analysis is finished.
    const auto choosePose = [&](const char* row) {
        app.Choose("MeasSettingsBtn", row);
        EXPECT_FALSE(app.IsShown("SettingsPanel"));
        app.FinishWork();
    };

    app.Inference.AnswerNoFace();
    // The photo is on automatic detection already, so this choice starts no analysis. The single
    // warning expected below, for the frontal pose, depends on that.
    choosePose("Auto Detect");
    choosePose("Force Frontal");
    EXPECT_THAT(app.Platform.Warnings(), ElementsAre("[FaceDetailView] Recalculate found no face (pose: Frontal)."));
    // An empty pose stands for automatic detection: the forced one was not written, since its
    // analysis found nothing.
    EXPECT_EQ(app.Newest().ForcedPose, "");
    ASSERT_TRUE(app.IsShown("ConfirmOverlay"));
    EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Recalculate Failed");
    EXPECT_EQ(app.TextOf("ConfirmCard/Body"), "The photo could not be re-analyzed.\n\nNo face was found in it this "
                                              "time, so it keeps the analysis it had.");
    app.Tap("ConfirmCard/OK");

    app.Inference.AnswerFace(SyntheticFace::Profile());
    choosePose("Force Frontal");
    // The pose has to come back from the stored entry, and the recalculation has to use it: a
    // profile photo left to automatic detection shows no eye areas, so eye.r appears only if the
    // frontal pose was kept.
    app.Reopen();
    Recalculate(app);
    EXPECT_THAT(app.Statistics(), HasSubstr("eye.r"));

    // These networks cannot segment a profile.
    app.Choose("MeasSettingsBtn", "Force Lateral");
    // A refused choice leaves the panel open and the highlight on the pose in force, unlike the
    // accepted ones above.
    EXPECT_TRUE(app.IsShown("SettingsPanel"));
    EXPECT_EQ(app.Get<ui::Button>("Force Frontal").GetColor(), Theme::Primary);
    EXPECT_EQ(app.Get<ui::Button>("Auto Detect").GetColor(), Theme::Neutral);
}

TEST(PhotoActions, RotateTurnsTheOriginalOnceConfirmed) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    const platform::Texture original = StoredOriginal();
    const platform::Texture shown = app.ShownImage();
    app.Choose("RotateBtn", "ConfirmCard/Cancel");
    // Runs whatever a cancelled question might still have started, so that a rotation begun in
    // spite of it would show in the stored original.
    app.FinishWork();
    EXPECT_TRUE(SamePixels(StoredOriginal(), original));

    // The second way to the same question, through the tools menu instead of the button.
    app.Choose("PhotoToolsBtn", "Rotate (90 CW)");
    app.Tap("ConfirmCard/OK");
    app.FinishWork();
    // The expected picture is turned from the copy taken at the start, so a second turn, or a turn
    // the other way, would not match it.
    EXPECT_TRUE(SamePixels(StoredOriginal(), FaceImageBridge::RotateCw90(original)));
    EXPECT_FALSE(SamePixels(app.ShownImage(), shown));
}

TEST(PhotoActions, ATurnInWhichNoFaceIsFoundIsKeptAndSaysSo) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    const platform::Texture original = StoredOriginal();
    // Set only after the import, which needs a face; just the analysis that follows the turn finds
    // none.
    app.Inference.AnswerNoFace();
    app.Choose("PhotoToolsBtn", "Rotate (90 CW)");
    app.Tap("ConfirmCard/OK");
    app.FinishWork();
    ASSERT_TRUE(app.IsShown("ConfirmOverlay"));
    EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Face Not Found");
    EXPECT_EQ(app.TextOf("ConfirmCard/Body"), "The photo was turned. No face was found in it this time, so it keeps "
                                              "the analysis it had. Recalculate analyzes the turned photo.");
    app.Screenshot("turned-no-face");
    // Here the turned original stays although the analysis failed, whereas a recalculation that
    // finds no face changes nothing.
    EXPECT_TRUE(SamePixels(StoredOriginal(), FaceImageBridge::RotateCw90(original)));
}

TEST(PhotoActions, ALateAnswerRotatesNothing) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    // Taken before the second import, after which Newest() means the other photo.
    const std::string otherId = app.Newest().Id;
    app.PressBack();
    app.OpenPhoto();
    const auto stored = app.StoredFiles();
    // The number of calls catches an analysis whose result was dropped, which the stored files
    // alone would not reveal.
    const int analyses = app.Inference.SpigaCalls;

    // The question is left behind twice: once the catalog is on screen when the answer comes, once
    // another entry is. In the second pass a rotation applied to whatever is open would hit the
    // wrong photo.
    for (const bool opensAnother : {false, true}) {
        app.App().ShowDetailFromCatalog(FaceCatalog::Instance().LoadClip(app.Newest().Id));
        app.Tap("RotateBtn");
        app.PressBack();
        if (opensAnother)
            app.App().ShowDetailFromCatalog(FaceCatalog::Instance().LoadClip(otherId));
        app.Tap("ConfirmCard/OK");
        app.FinishWork();
    }
    EXPECT_EQ(app.StoredFiles(), stored);
    EXPECT_EQ(app.Inference.SpigaCalls, analyses);
    EXPECT_THAT(app.Platform.Errors(), IsEmpty());
}

TEST(PhotoActions, ARotationThatCannotBeSavedIsReported) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    const auto stored = app.StoredFiles();
    // The original is read, but its turned picture cannot be written beside it.
    platform::Files::InjectFaults([](std::string_view, const std::filesystem::path& path) {
        // The callback returns an error number, or 0 to let the operation through. Failing only
        // temporary names leaves reading the original intact and stops the write that comes before
        // the file is replaced.
        return platform::Files::IsTemporaryName(path.filename().string()) ? ENOSPC : 0;
    });
    app.Choose("RotateBtn", "ConfirmCard/OK");
    app.FinishWork();
    platform::Files::InjectFaults({});
    EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Rotate Failed");
    EXPECT_THAT(app.TextOf("ConfirmCard/Body"), HasSubstr("There is not enough free space on the device."));
    app.Tap("ConfirmCard/OK");
    EXPECT_EQ(app.StoredFiles(), stored);
}

TEST(PhotoActions, ARotationWhoseOriginalWentOrBrokeIsReported) {
    // Another program has changed the entry's folder while the photo was on screen.
    const std::pair<const char*, const char*> cases[] = {
        {"", "The file is no longer there."},
        {"not a picture", "Its stored original photo is damaged."},
    };
    for (const auto& [content, why] : cases) {
        SCOPED_TRACE(why);
        DetailDriver app(Phone);
        app.OpenPhoto();
        const auto original = platform::Device::Current().DataDir / "catalog" / app.Newest().Id / "original.png";
        // Empty content means that the file is removed; otherwise its bytes are replaced by text
        // that is no picture.
        if (*content)
            platform::Files::WriteText(original, content);
        else
            std::filesystem::remove(original);
        // Taken after the damage, so the comparison asks only whether the failed rotation changed
        // anything further.
        const auto stored = app.StoredFiles();
        const int analyses = app.Inference.SpigaCalls;
        app.Choose("RotateBtn", "ConfirmCard/OK");
        app.FinishWork();
        EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Rotate Failed");
        EXPECT_EQ(app.TextOf("ConfirmCard/Body"), std::string("The photo could not be rotated.\n\n") + why);
        app.Tap("ConfirmCard/OK");
        // A failure has to end the processing state as well, or the app would stay busy after the
        // card is closed.
        EXPECT_FALSE(app.App().IsProcessing());
        EXPECT_EQ(app.StoredFiles(), stored);
        EXPECT_EQ(app.Inference.SpigaCalls, analyses);
    }
}

/// While it exists, the disk fails from the `crashing`th step on that changes it, as a crash there would leave it. An
/// opening is not counted: one that makes a file is followed by a write that is.
class CrashingDisk {
public:
    explicit CrashingDisk(int crashing) {
        // Installs a callback that refers to this object, which therefore has to outlive every
        // disk operation it is meant to catch.
        platform::Files::InjectFaults([this, crashing](std::string_view operation, const std::filesystem::path&) {
            constexpr std::array Reading{"examine", "read", "list", "open"};
            _changes += std::ranges::find(Reading, operation) == Reading.end() ? 1 : 0;
            // From the failing step on, everything fails, reading included. With crashing = 3, two
            // changes succeed, the third gets EIO, and so does whatever follows it.
            return _changes >= crashing ? EIO : 0;
        });
    }
    ~CrashingDisk() { platform::Files::InjectFaults(nullptr); }
    // A copy would remove the faults when destroyed, while the callback still belongs to the first
    // object.
    CrashingDisk(const CrashingDisk&) = delete;
    CrashingDisk& operator=(const CrashingDisk&) = delete;

    [[nodiscard]] int Changes() const { return _changes; }

private:
    /// Workers reach the disk too.
    std::atomic<int> _changes = 0;
};

/// A change of a photo's files, and the file that changes with its crop or not at all.
struct PhotoChange {
    // Becomes the last part of the test's name.
    const char* Name;
    // A key of StoredFiles(), looked up with at(), so the entry must have this file.
    const char* Companion;
    // A plain function pointer: it takes lambdas without captures, which get everything they need
    // from the driver.
    void (*Ask)(DetailDriver& app);
};

class PhotoChangeCutShort : public testing::TestWithParam<PhotoChange> {};

// Repeats the change with the crash one disk step later each time, until a run gets through. If a
// change took 7 steps, runs 1 to 7 would be cut short and run 8 would be the complete one that
// ends the loop.
TEST_P(PhotoChangeCutShort, AnywhereLeavesThePhotoWholeBeforeOrAfter) {
    const auto& [name, companion, ask] = GetParam();
    DetailDriver app(Phone);
    app.OpenPhoto(SyntheticFace::Profile());
    for (int step = 1;; ++step) {
        SCOPED_TRACE(fmt::format("crashing at step {}", step));
        // Taken anew in each pass, because a late crash may leave the change completed, and the
        // next pass then starts from the changed photo.
        const auto before = app.StoredFiles();
        bool crashed = false;
        {
            // Lives in a block of its own so that the disk works again before the entry is
            // reopened; the count has to be read while it still exists.
            const CrashingDisk disk(step);
            ask(app);
            app.FinishWork();
            crashed = disk.Changes() >= step;
        }
        app.Reopen();
        const auto after = app.StoredFiles();
        // Compares file names only, as contents may differ. It has to be an assertion, since
        // looking up a file that is gone would throw below.
        ASSERT_TRUE(std::ranges::equal(after, before, [](const auto& one, const auto& other) {
            return one.first == other.first;
        })) << "the same files";
        const auto changed = [&](const char* file) { return after.at(file) != before.at(file); };
        // Crop, thumbnail and companion have to change together or stay together; one new file
        // beside an old one would be a photo that is half changed.
        EXPECT_EQ(changed("crop.png"), changed(companion));
        EXPECT_EQ(changed("thumbnail.png"), changed(companion));
        if (!crashed) {
            // A run without a crash must really change the photo, or all the passes before would
            // have proved nothing.
            EXPECT_TRUE(changed(companion));
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    PhotoActions, PhotoChangeCutShort,
    testing::Values(PhotoChange{"Rotate", "original.png",
                                [](DetailDriver& app) { app.Choose("RotateBtn", "ConfirmCard/OK"); }},
                    PhotoChange{"Pose", "meta.json",
                                [](DetailDriver& app) {
                                    // Asks for the other pose than the one stored, which an
                                    // earlier pass may have switched already: choosing the pose in
                                    // force would start no work, and no change would be seen.
                                    app.Choose("MeasSettingsBtn",
                                               app.Newest().ForcedPose.empty() ? "Force Frontal" : "Auto Detect");
                                }}),
    [](const auto& test) { return std::string(test.param.Name); });

TEST(PhotoActions, AnOriginalThatCannotBeReadIsReported) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    const auto stored = app.StoredFiles();
    // Stays in force for both the recalculation and the rotation, as each of them reads the
    // original first.
    FailFilesContaining("original.png");
    Recalculate(app);
    EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Recalculate Failed");
    EXPECT_EQ(app.TextOf("ConfirmCard/Body"), "The photo could not be re-analyzed.\n\nIts stored original photo is "
                                              "missing or can no longer be read.");
    app.Tap("ConfirmCard/OK");
    app.Choose("RotateBtn", "ConfirmCard/OK");
    app.FinishWork();
    EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Rotate Failed");
    app.Tap("ConfirmCard/OK");
    EXPECT_THAT(app.Platform.Warnings(),
                testing::Contains("[FaceDetailView] No original photo stored for this entry — cannot recalculate."));
    EXPECT_FALSE(app.IsShown("ConfirmOverlay"));
    // Lifted first, because the snapshot has to read the original too.
    platform::Files::InjectFaults({});
    EXPECT_EQ(app.StoredFiles(), stored);
}

} // namespace
} // namespace quorvane::test
