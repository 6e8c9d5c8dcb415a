/*
 * Drives the whole app by presses on named nodes and by direct calls, then checks what is shown,
 * stored and opened. TEST_P cases run on the phone and the desktop and ask IsMobile() where the
 * two differ; TEST_F cases keep to one of them. A pupil distance is looked at in the field, in
 * QuorvaneConfig and in the preferences, as it can reach one and not another. QuorvaneConfig and
 * the injected file faults are static, so they outlast a single step: a fault stays in force until
 * InjectFaults(nullptr).
 */
#include "core/face/QuorvaneConfig.h"
#include "core/render/FaceRenderer.h"
#include "platform/files/Files.h"
#include "platform/system/Preferences.h"
#include "screens/shell/AppSettings.h"
#include "tests/screens/support/AppFixture.h"

#include <QKeyEvent>
#include <QUrl>

#include <limits>

namespace quorvane::test {
namespace {

using platform::FrameLoop;
using testing::ElementsAre;
using Screen = AppController::AppScreen;

struct ShellTest : InBothModes {
    // Opens the menu afresh each time, so it needs the catalog's menu button shown and the menu
    // closed.
    void Choose(const std::string& menuRow) {
        App.Tap("CatalogMenuBtn");
        App.Tap("AppMenuList/" + menuRow);
    }
    // Relies on the tap selecting the whole text, so that one Backspace empties the field; were
    // only the last digit removed, "70" typed over "63" would give "670". Editing is left open:
    // the value is applied only once something ends it, such as Done or Return.
    void TypePupilDistance(const std::string& text) {
        App.Tap("PdField");
        App.PressKey(Qt::Key_Backspace);
        App.Type(text);
    }
};
QUORVANE_IN_BOTH_MODES(ShellTest);

TEST_P(ShellTest, TheMenuOpensAboutAndTheManual) {
    Screenshot("empty");
    App.Tap("CatalogMenuBtn");
    Screenshot("menu");
    // The title is no row of the menu, and a tap there still closes it.
    App.Tap("AppMenuCard/Title");
    EXPECT_FALSE(App.IsShown("AppMenuPanel"));

    Choose("About");
    Screenshot("about");
    EXPECT_TRUE(App.IsShown("AboutOverlay"));
    EXPECT_FALSE(App.IsShown("AppMenuPanel"));
    App.Tap("AboutScroll");
    EXPECT_FALSE(App.IsShown("AboutOverlay"));

    Choose("Quorvane Manual");
    // An ASSERT, since the check after it reads OpenedUrls[0] and must not run on an empty list.
    ASSERT_THAT(
        App.Platform.System.OpenedUrls,
        ElementsAre(testing::EndsWith(platform::Device::Current().IsMobile() ? "mobile.html" : "desktop.html")));
    // toLocalFile gives an empty path for a URL that is not a local file, so this fails for a web
    // address as well as for a missing manual.
    EXPECT_TRUE(QFile::exists(QUrl(App.Platform.System.OpenedUrls[0].c_str()).toLocalFile()));
}

// The order of the cases matters: "" and "nan" change nothing, so they expect the 62.5 of the case
// before them. "5,5" must not be read as 55, which is within the limits of 40 and 85 and would be
// kept. The stored numbers have exact float values, which lets them be compared with EXPECT_EQ.
TEST_P(ShellTest, ATypedPupilDistanceIsClampedAppliedAndKept) {
    const struct {
        const char* Typed;
        float Stored;
        // The field shows one decimal at most, while the stored value may have more: 70.25 is
        // shown as 70.3.
        const char* Shown;
    } cases[] = {{"5,5", 40, "40"},   {"999", 85, "85"},      {"62.5", 62.5f, "62.5"},
                 {"", 62.5f, "62.5"}, {"nan", 62.5f, "62.5"}, {"70.2599", 70.25f, "70.3"}};
    for (const auto& [typed, stored, shown] : cases) {
        Choose("Settings");
        TypePupilDistance(typed);
        Screenshot("settings");
        App.Tap("SettingsCard/Done");
        EXPECT_FALSE(App.IsShown("SettingsOverlay"));
        EXPECT_EQ(QuorvaneConfig::PupilDistMm, stored) << typed;
        EXPECT_EQ(App.TextOf("PdField/Text"), shown);
    }

    // The static outlives the controller, so it is spoilt first: 70.25 after the restart can then
    // only have come from the stored preferences.
    QuorvaneConfig::PupilDistMm = 0;
    App.Restart();
    EXPECT_EQ(QuorvaneConfig::PupilDistMm, 70.25f);
    Choose("Settings");
    EXPECT_TRUE(App.Get<ui::Text>("SettingsCard/Help").Fits());
    EXPECT_TRUE(App.Get<ui::Text>("PdLabel").Fits());
    App.Tap("Reset to Default");
    EXPECT_EQ(AppSettings::PupilDistMm(), 63);
}

TEST_P(ShellTest, ASettingThatCannotBeSavedIsToldOnceAndHoldsUntilTheAppEnds) {
    const std::filesystem::path file = platform::Preferences::File();
    const std::string told =
        "The new setting applies until Quorvane is closed, but it could not be saved in this file, so the next start "
        "will not have it:\n\n" +
        file.string() + "\n\nThe folder is on storage that can only be read, not changed.";
    Choose("Settings");
    TypePupilDistance("70");
    // Set only after the typing, just before the press that ends the editing and saves. The
    // function returns the error number that each file operation is to fail with.
    platform::Files::InjectFaults([](std::string_view, const std::filesystem::path&) { return EROFS; });
    App.Tap("SettingsCard/Done");
    ASSERT_TRUE(App.IsShown("ConfirmOverlay"));
    EXPECT_THAT(DialogTexts(), ElementsAre("Setting Not Saved", told, "OK"));
    EXPECT_TRUE(App.Get<ui::Text>("ConfirmCard/Body").Fits());
    // It came up as the press on Done ended the field's editing, and left that press its release.
    EXPECT_FALSE(App.IsShown("SettingsOverlay"));
    // Screenshot writes its picture through platform::Files too, so the fault is lifted around it
    // and then set again for the saves that follow.
    platform::Files::InjectFaults(nullptr);
    Screenshot("settings-not-saved-at-done");
    platform::Files::InjectFaults([](std::string_view, const std::filesystem::path&) { return EROFS; });
    App.Tap("ConfirmCard/OK");
    EXPECT_FALSE(App.IsShown("ConfirmOverlay"));
    // The failed save does not undo the change: 70 applies though the file lacks it.
    EXPECT_EQ(QuorvaneConfig::PupilDistMm, 70);

    // A setting is changed a step at a time: the steps after the first that failed are not told again.
    Choose("Settings");
    App.Tap("Reset to Default");
    App.Tap("SettingsCard/Done");
    EXPECT_FALSE(App.IsShown("ConfirmOverlay"));
    EXPECT_EQ(QuorvaneConfig::PupilDistMm, 63);

    // A save that works, here of 64, ends the silence about failures, so the failure of 65 below
    // brings the notice up again.
    platform::Files::InjectFaults(nullptr);
    AppSettings::SetPupilDistMm(64);
    EXPECT_FALSE(App.IsShown("ConfirmOverlay"));
    platform::Files::InjectFaults([](std::string_view, const std::filesystem::path&) { return EIO; });
    AppSettings::SetPupilDistMm(65);
    // Lifted before the screenshot and ReadText, which go through platform::Files as well.
    platform::Files::InjectFaults(nullptr);
    ASSERT_TRUE(App.IsShown("ConfirmOverlay")) << "a failure after a save that worked is told again";
    Screenshot("settings-not-saved");
    App.Tap("ConfirmCard/OK");
    EXPECT_EQ(QuorvaneConfig::PupilDistMm, 65);
    // The file keeps the last value that could be saved, 64, while 65 applies. The line end in the
    // pattern rules out a longer number such as 64.5.
    EXPECT_THAT(platform::Files::ReadText(file), testing::HasSubstr("pupilDistMm=64\n"));
}

TEST_P(ShellTest, KeysGoToTheDialogInFrontAndNotToAFieldBehindIt) {
    // A notice that comes up of its own over the settings while their field is being typed into, answered by a tap,
    // and on the desktop by Return too. The field has its text and the keyboard back once it has gone.
    const bool desktop = !platform::Device::Current().IsMobile();
    for (const bool byKey : {false, true}) {
        if (byKey && !desktop)
            continue;
        SCOPED_TRACE(byKey ? "Return" : "a tap");
        Choose("Settings");
        TypePupilDistance("6");
        auto notice = App.App().ShowAlertAsync("Title", "Message", "OK");
        App.Type("9");
        // Two presses, because one would only take back the "9": if the keys reached the field,
        // "6" would become "69", then "6", then empty.
        App.PressKey(Qt::Key_Backspace);
        App.PressKey(Qt::Key_Backspace);
        EXPECT_EQ(App.TextOf("PdField/Text"), "6");
        EXPECT_EQ(App.App().NativeMenuState(), AppController::MenuState{}) << "no shortcut acts behind it";
        if (byKey)
            App.PressKey(Qt::Key_Return);
        else
            App.Tap("ConfirmCard/OK");
        ASSERT_TRUE(notice.IsDone());
        EXPECT_TRUE(App.IsShown("SettingsOverlay"));
        Screenshot("field-after-a-notice");
        // Had the notice ended the editing, the "6" would have been clamped and applied as 40.
        EXPECT_EQ(QuorvaneConfig::PupilDistMm, 63) << "the field's editing goes on";
        App.Type("4");
        EXPECT_EQ(App.TextOf("PdField/Text"), "64");
        // On the desktop Return also closes the settings; on the phone it only ends the editing,
        // so Done is tapped as well.
        App.PressKey(Qt::Key_Return);
        if (!desktop)
            App.Tap("SettingsCard/Done");
        EXPECT_FALSE(App.IsShown("SettingsOverlay"));
        EXPECT_EQ(QuorvaneConfig::PupilDistMm, 64);
        // The second round expects 63 again while its field is being edited.
        AppSettings::SetPupilDistMm(AppSettings::DefaultPupilDistMm);
    }
}

TEST_P(ShellTest, OneDialogAtATime) {
    auto question = App.App().ShowDialogAsync("Title", "Message", "Yes", "No");
    // A dialog asked for while another is open is not queued: it is done at once with the answer
    // false, and the first stays as it was.
    auto second = App.App().ShowDialogAsync("Other", "Other", "Other", std::nullopt);
    ASSERT_TRUE(second.IsDone());
    EXPECT_FALSE(second.Result());
    EXPECT_THAT(DialogTexts(), ElementsAre("Title", "Message", "Yes"));
    App.Tap("ConfirmCard/OK");
    ASSERT_TRUE(question.IsDone());
    EXPECT_TRUE(question.Result());

    // A tap on the card's text refuses just as Cancel does.
    for (const char* refusal : {"ConfirmCard/Cancel", "ConfirmCard/Body"}) {
        question = App.App().ShowDialogAsync("Title", "Message", "Yes", "No");
        App.Tap(refusal);
        ASSERT_TRUE(question.IsDone());
        EXPECT_FALSE(question.Result());
    }

    // Read before the alert comes up, since an alert hides Cancel. Its only button has to take the
    // lower place, where Cancel was.
    const ui::Rect lowerButton = App.Get("ConfirmCard/Cancel").CanvasRect();
    const auto alert = App.App().ShowAlertAsync("Title", "Message", "OK");
    EXPECT_FALSE(App.IsShown("ConfirmCard/Cancel"));
    EXPECT_EQ(App.Get("ConfirmCard/OK").CanvasRect(), lowerButton);
}

TEST_P(ShellTest, ADialogThatIsOpenFollowsTheWindowAsItChanges) {
    const auto alert = App.App().ShowAlertAsync("Title", "Message", "OK");
    // Opened in a window of room to spare, then made too low for the card, and tall again.
    for (const auto& [width, height, shrunk] :
         {std::tuple{1080, 1920, false}, {1280, 500, true}, {1080, 1920, false}}) {
        App.Resize(width, height);
        const ui::Rect card = App.Get("ConfirmCard").CanvasRect();
        const float canvasHeight = App.Canvas().Size().Y;
        Screenshot("dialog-in-a-window-of-" + std::to_string(width) + "x" + std::to_string(height));
        // Y counts upwards from the bottom edge, so this checks the lower edge of the card and the
        // next line its upper one.
        EXPECT_GT(card.Y, 0) << height;
        EXPECT_LT(card.Top(), canvasHeight) << height;
        // A card that is shrunk keeps its margin, and no more.
        EXPECT_NEAR(card.Height, shrunk ? canvasHeight * 640 / 700 : 640, 0.01f) << height;
    }
    App.Tap("ConfirmCard/OK");
    EXPECT_TRUE(alert.IsDone());
}

// Return and Enter accept, Escape refuses, and without a Cancel button Escape accepts too, as
// there is no other answer. The phone ignores all of them.
TEST_P(ShellTest, ReturnAndEscapeAnswerTheDialogInFrontOnTheDesktop) {
    const bool desktop = !platform::Device::Current().IsMobile();
    const struct {
        std::optional<std::string> Cancel;
        Qt::Key Key;
        bool Held;
        // Empty where the key must leave the dialog open.
        std::optional<bool> Answer;
    } cases[] = {{"No", Qt::Key_Return, false, true},         {"No", Qt::Key_Enter, false, true},
                 {"No", Qt::Key_Escape, false, false},        {std::nullopt, Qt::Key_Return, false, true},
                 {std::nullopt, Qt::Key_Escape, false, true}, {"No", Qt::Key_Return, true, std::nullopt}};
    for (const auto& [cancel, key, held, answer] : cases) {
        SCOPED_TRACE(testing::Message() << "key " << key << (cancel ? " with" : " without") << " Cancel");
        auto question = App.App().ShowDialogAsync("Title", "Message", "Yes", cancel);
        // Built by hand because PressKey cannot mark a key as repeating. A Return still held down
        // from earlier must not answer a dialog that has just come up.
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString(), held);
        App.Canvas().KeyDown(event);
        App.Platform.Step();
        // The dialog is still open here and has to be tapped away, or the next round's question
        // would be refused at once.
        if (!desktop || !answer) {
            EXPECT_FALSE(question.IsDone());
            App.Tap("ConfirmCard/OK");
            continue;
        }
        ASSERT_TRUE(question.IsDone());
        EXPECT_EQ(question.Result(), *answer);
        EXPECT_FALSE(App.IsShown("ConfirmOverlay"));
    }

    App.App().ShowAbout();
    App.PressKey(Qt::Key_Escape);
    EXPECT_EQ(App.IsShown("AboutOverlay"), !desktop);
    App.App().HideAbout();
    // Tap runs a frame beforehand only for nodes within a Backdrop, which the menu button is not,
    // so the frame without the about page is run here.
    App.Platform.Step();
    App.Tap("CatalogMenuBtn");
    App.PressKey(Qt::Key_Escape);
    EXPECT_EQ(App.IsShown("AppMenuPanel"), !desktop);
    if (!desktop)
        App.Tap("AppMenuList/Close");

    // Return in the field ends its editing, and on the desktop chooses Done as well.
    Choose("Settings");
    TypePupilDistance("70");
    App.PressKey(Qt::Key_Return);
    EXPECT_EQ(QuorvaneConfig::PupilDistMm, 70);
    EXPECT_EQ(App.IsShown("SettingsOverlay"), !desktop);
    // The rest is about keys that close the settings, which on the phone are still open at this
    // point.
    if (!desktop)
        return;

    // The dialog that the end of editing brings up is not answered by the key that ended it.
    Choose("Settings");
    TypePupilDistance("71");
    platform::Files::InjectFaults([](std::string_view, const std::filesystem::path&) { return EROFS; });
    // Escape does not discard what was typed: it ends the editing, which applies 71 and fails to
    // save it, and closes the settings. The notice must survive that same key press.
    App.PressKey(Qt::Key_Escape);
    platform::Files::InjectFaults(nullptr);
    EXPECT_FALSE(App.IsShown("SettingsOverlay"));
    ASSERT_TRUE(App.IsShown("ConfirmOverlay"));
    EXPECT_EQ(App.TextOf("ConfirmCard/Title"), "Setting Not Saved");
    Screenshot("settings-not-saved-at-escape");
    App.PressKey(Qt::Key_Return);
    EXPECT_FALSE(App.IsShown("ConfirmOverlay"));
    EXPECT_EQ(QuorvaneConfig::PupilDistMm, 71);
}

// The values are put straight into the preferences, past the checks of AppSettings, and the
// restart has to fall back to usable ones.
TEST_F(OnDesktop, StoredSettingsOutOfRangeAreNotApplied) {
    ASSERT_EQ(platform::Preferences::SaveFloat(AppSettings::KeyPupilDist, std::numeric_limits<float>::quiet_NaN()),
              nullptr);
    ASSERT_EQ(platform::Preferences::SaveInt(AppSettings::KeyTextSize, 9), nullptr);
    App.Restart();
    EXPECT_EQ(QuorvaneConfig::PupilDistMm, 63);
    EXPECT_EQ(FaceRenderer::TEXT_SIZE_MEASURE, 7);
    EXPECT_EQ(FaceRenderer::NumberScale, 6);

    AppSettings::SetPupilDistMm(70);
    // Infinity is ignored and not clamped: 70 stays, whereas a finite 999 would become 85.
    AppSettings::SetPupilDistMm(std::numeric_limits<float>::infinity());
    EXPECT_EQ(AppSettings::PupilDistMm(), 70);
}

TEST_F(OnDesktop, OpenLogsOpensTheLogsFolderOrTellsWhyThereIsNone) {
    const std::filesystem::path data = App.Platform.Dir() / "data";
    const std::filesystem::path log = data / "quorvane.log";
    // A folder in its place, which the last log cannot be moved aside over.
    for (const char* name : {"quorvane.log", "quorvane.previous.log"})
        std::filesystem::create_directories(data / name / "kept");
    // Cannot make the file, since a folder that is not empty stands at its path and another at the
    // name the old log would be moved to.
    platform::Log::OpenFile(log);
    App.App().OnNativeMenuOpenLogs();
    ASSERT_TRUE(App.IsShown("ConfirmOverlay"));
    EXPECT_THAT(DialogTexts(),
                ElementsAre("No Log",
                            "Quorvane could not make its log file as it started, so there is no log "
                            "to open:\n\n" +
                                log.string() +
                                "\n\nSomething else has its name there, which Quorvane does not replace.",
                            "OK"));
    Screenshot("no-log");
    App.Tap("ConfirmCard/OK");
    EXPECT_THAT(App.Platform.System.OpenedUrls, testing::IsEmpty());

    // With the folder gone the log can be made, and the same menu item now opens the folder that
    // holds it and shows no dialog.
    std::filesystem::remove_all(log);
    platform::Log::OpenFile(log);
    App.App().OnNativeMenuOpenLogs();
    platform::Log::OpenFile({});
    EXPECT_FALSE(App.IsShown("ConfirmOverlay"));
    EXPECT_THAT(App.Platform.System.OpenedUrls, ElementsAre(platform::FileUrl(data)));
}

TEST_F(OnDesktop, FrameProgressRoundsAndEstimates) {
    const struct {
        int Done;
        int Total;
        float Elapsed;
        const char* Text;
    } cases[] = {{7, -1, 9, "Frame 7"},
                 {1, 8, 9, "Frame 1 of 8 (12%)"},
                 {3, 8, 9, "Frame 3 of 8 (38%)"},
                 {5, 100, 0.9f, "Frame 5 of 100 (5%)"},
                 {100, 100, 9, "Frame 100 of 100 (100%)"},
                 {8, 16, 119.5f, "Frame 8 of 16 (50%) — about 2:00 left"},
                 {2048, 4096, 60.5f, "Frame 2,048 of 4,096 (50%) — about 1:01 left"}};
    // The function takes the time at which the work started, hence the current time less the
    // seconds elapsed.
    for (const auto& [done, total, elapsed, text] : cases)
        EXPECT_EQ(AppController::FormatFrameProgress(done, total, FrameLoop::Current().Now() - elapsed), text);
}

TEST_F(OnDesktop, TheMenuStartsNothingWhileWorkRunsOrWaitsForAnAnswer) {
    const auto photo = Photo();
    App.App().OnNativeMenuOpenFile(photo);
    EXPECT_EQ(App.App().NativeMenuState(), AppController::MenuState{});
    App.App().OnNativeMenuSettings();
    EXPECT_FALSE(App.IsShown("SettingsOverlay"));
    App.FinishWork();
    EXPECT_EQ(App.App().NativeMenuState(), (AppController::MenuState{true, true, true, false}));

    // RotateBtn brings up a question and OK starts the work, so the first round tries the menu
    // while an answer is awaited and the second while work runs.
    for (const char* work : {"RotateBtn", "ConfirmCard/OK"}) {
        App.Tap(work);
        App.App().OnNativeMenuOpenFile(photo);
        App.App().OnNativeMenuSaveFile(App.Platform.Dir() / "saved.png");
        EXPECT_EQ(App.App().Screen(), Screen::Detail) << work;
    }
    App.FinishWork();
    // Checked only after the work has ended, so that an import or a save that was merely put off
    // would be noticed too.
    EXPECT_EQ(Entries().size(), 1);
    EXPECT_FALSE(platform::Files::Exists(App.Platform.Dir() / "saved.png"));
}

TEST_F(OnDesktop, EscapeIsNotBack) {
    App.Import(Photo());
    App.PressBack();
    EXPECT_EQ(App.App().Screen(), Screen::Detail);
}

// Back passes over the about page and acts on the screen under it: the first press leads from the
// detail screen to the catalog with the page still up, the second sends the app to the background.
// While the import runs it does neither.
TEST_F(OnPhone, BackLeavesTheScreenThenTheAppButNeverRunningWork) {
    App.BeginImport(Photo());
    App.PressBack();
    EXPECT_EQ(App.Platform.System.TimesMovedToBackground, 0);
    App.FinishWork();

    App.App().ShowAbout();
    App.PressBack();
    EXPECT_EQ(App.App().Screen(), Screen::Catalog);
    EXPECT_TRUE(App.IsShown("AboutOverlay"));
    App.PressBack();
    EXPECT_EQ(App.Platform.System.TimesMovedToBackground, 1);
}

// The guard starts with the resume, not with the pause. The steps of 0.9 and 0.1 seconds make up
// the full second, with an ignored tap between them.
TEST_F(OnPhone, TapsAreIgnoredForASecondAfterAResume) {
    FrameLoop::Current().SetPaused(true);
    EXPECT_FALSE(AppController::ResumeInputGuardActive());
    EXPECT_FALSE(FrameLoop::Current().WantsFrames());
    FrameLoop::Current().SetPaused(false);
    App.Platform.Step(0.9);
    App.Tap("CatalogMenuBtn");
    EXPECT_FALSE(App.IsShown("AppMenuPanel"));
    App.Platform.Step(0.1);
    App.Tap("CatalogMenuBtn");
    EXPECT_TRUE(App.IsShown("AppMenuPanel"));
}

// The area begins 60 above the lower edge and ends at 60 + 1740 = 1800 of 1920. The bar therefore
// starts at 60, and the button's top lies 20 below the upper limit, at 1780.
TEST_F(OnPhone, ControlsFollowTheSafeArea) {
    platform::Device::Current().SafeArea = {0, 60, 1080, 1740};
    App.Platform.Step();
    EXPECT_NEAR(App.Get("CatalogBottomBar").CanvasRect().Y, 60, 0.01);
    EXPECT_NEAR(App.Get("CatalogMenuBtn").CanvasRect().Top(), 1780, 0.01);
}

} // namespace
} // namespace quorvane::test
