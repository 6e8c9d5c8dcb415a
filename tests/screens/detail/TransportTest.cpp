// Moving through a video, cutting it, and its chart, jumps and report.
#include "host/catalog/StillFrameSource.h"
#include "screens/detail/Evaluation.h"
#include "screens/shell/UIIcons.h"
#include "tests/screens/detail/DetailDriver.h"

namespace quorvane::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// Steps, seeks and plays through videos and cuts them, reading the position text, the statistics
// and the chart after each move. Whether a video plays is read from the icon of its play button,
// as the button keeps its name and only swaps the picture. Positions count from 1 within the kept
// range, so a cut renumbers them, and restoring it brings the old numbers back. The last tests
// build a FaceClip directly and check the report without any screen.
bool IsPlaying(DetailDriver& app) {
    return app.Get<ui::Icon>("TBtn_play_arrow/Icon").GetSprite() == UIIcons::LoadSprite("pause");
}

TEST(Transport, StepsAndSeeksShowTheFrameAndStopPlayback) {
    DetailDriver app(Desktop);
    // The frames differ in their dental area, so with DENTAL chosen the statistics reveal which
    // frame they belong to.
    app.OpenVideo({10, 20, 30, 40, 50});
    app.Choose("MeasSettingsBtn", "DENTAL");
    app.Tap("SettingsPanel/Done");
    const std::string first = app.Statistics();
    app.Tap("TBtn_skip_previous");
    EXPECT_EQ(app.Position(), "1 / 5");

    app.Tap("TBtn_play_arrow");
    app.Tap("FrameSlider", {0.75f, 0.5f});
    // Three quarters of the way over the indices 0 to 4 is index 3, the fourth frame.
    EXPECT_EQ(app.Position(), "4 / 5");
    EXPECT_FALSE(IsPlaying(app));
    EXPECT_NE(app.Statistics(), first);

    app.StepForward(2);
    // Two steps from the fourth of five frames stop at the last one.
    EXPECT_EQ(app.Position(), "5 / 5");
    EXPECT_FLOAT_EQ(app.Get("Handle").CanvasRect().Centre().X, app.Get("Handle Slide Area").CanvasRect().Right());
}

TEST(Transport, PlaybackKeepsTheFrameRateWaitsForPopupsAndEndsOnTheLastFrame) {
    DetailDriver app(Phone);
    app.OpenVideo({30, 30, 30, 30});
    const auto after = [&](double seconds) {
        app.Platform.Step(seconds);
        return app.Position();
    };
    app.Tap("TBtn_play_arrow");
    // The waiting time adds up over updates: 0.03 s is too short for the next frame, a further
    // 0.01 s is enough.
    EXPECT_EQ(after(0.03), "1 / 4");
    EXPECT_EQ(after(0.01), "2 / 4");
    EXPECT_EQ(after(1), "3 / 4") << "it never catches up";

    app.Tap("ExportBtn");
    // An open popup holds playback, and the second spent in it is not made up for when it closes.
    EXPECT_EQ(after(1), "3 / 4");
    app.Tap("ExportList/Cancel");
    EXPECT_EQ(app.Position(), "3 / 4");
    EXPECT_EQ(after(1), "4 / 4");
    // The last frame stays on screen when playback ends; Play then starts again from the first.
    EXPECT_EQ(after(1), "4 / 4");
    EXPECT_FALSE(IsPlaying(app));

    app.Tap("TBtn_play_arrow");
    EXPECT_EQ(app.Position(), "1 / 4");
    EXPECT_TRUE(IsPlaying(app));
}

TEST(Transport, KeysOnTheDesktopLeavePlaybackAloneAndCloseOnlyAPopup) {
    DetailDriver app(Desktop);
    app.OpenVideo({30, 30, 30, 30, 30, 30});
    app.Tap("TBtn_play_arrow");
    app.Platform.Step(0.03);
    // None of these keys may press a button or leave the screen while no popup is open. Escape
    // comes twice, so that a first press which only closed something could not hide a second one
    // that leaves.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape, Qt::Key_Escape})
        app.PressKey(key);
    EXPECT_TRUE(IsPlaying(app));
    const std::string playing = app.Position();
    // The icon alone could be stale, so a further second has to move the position as well.
    app.Platform.Step(1);
    EXPECT_NE(app.Position(), playing);
    EXPECT_EQ(app.App().Screen(), AppController::AppScreen::Detail);

    // The cuts' menu, which stops playback, has no default to choose; Escape closes it as a click beside it does.
    app.Tap("TBtn_menu");
    const std::string stopped = app.Position();
    app.PressKey(Qt::Key_Return);
    EXPECT_TRUE(app.IsShown("CutList"));
    app.PressKey(Qt::Key_Escape);
    EXPECT_FALSE(app.IsShown("CutList"));
    EXPECT_EQ(app.Position(), stopped);
    EXPECT_FALSE(IsPlaying(app));
}

TEST(Transport, CutsAreStoredAtOnceAndCanBeUndone) {
    DetailDriver app(Phone);
    app.OpenVideo();
    app.Tap("TBtn_menu");
    // On the first frame of an uncut video there is nothing to cut to the left and nothing to
    // restore, and cutting to the right is not offered either.
    for (const char* row : {"Cut Left of Frame", "Cut Right of Frame", "Restore All Frames"})
        EXPECT_FALSE(app.Get<ui::Button>(row).IsInteractable()) << row;
    app.Tap("CutList/Cancel");

    // Leads to frame 6 of 10. Cutting to its left keeps 6 to 10, which makes it 1 of 5; two steps
    // on, cutting to the right keeps 6 to 8, which makes that frame 3 of 3.
    app.StepForward(5);
    app.Choose("TBtn_menu", "Cut Left of Frame");
    EXPECT_EQ(app.Position(), "1 / 5");
    app.StepForward(2);
    app.Choose("TBtn_menu", "Cut Right of Frame");
    app.StepForward(1);
    EXPECT_EQ(app.Position(), "3 / 3");

    // No step asked for saving, so the range found here was stored by the cuts themselves.
    app.Reopen();
    EXPECT_EQ(app.Position(), "1 / 3");
    app.Choose("TBtn_menu", "Restore All Frames");
    // The frame on screen stays the same and gets its old number back: the first kept one was
    // frame 6.
    EXPECT_EQ(app.Position(), "6 / 10");
}

TEST(Transport, ChangesThatCannotBeStoredAreToldOnceWhileTheItemIsOpen) {
    DetailDriver app(Phone);
    app.OpenVideo();
    app.StepForward(5);
    // The cut is stored in this file, so from here on both the cut and its undoing fail to be
    // saved.
    FailFilesContaining("meta.json");
    app.Choose("TBtn_menu", "Cut Left of Frame");
    ASSERT_TRUE(app.IsShown("ConfirmOverlay"));
    EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Cut Not Saved");
    EXPECT_EQ(app.TextOf("ConfirmCard/Body"),
              "The part of the video to keep could not be saved with it: it is shown as cut until it is closed, but "
              "not when it is opened again.\n\nThere is not enough free space on the device.");
    app.Screenshot("cut-not-saved");
    app.Tap("ConfirmCard/OK");
    EXPECT_EQ(app.Position(), "1 / 5") << "shown as cut";
    app.Choose("TBtn_menu", "Restore All Frames");
    EXPECT_FALSE(app.IsShown("ConfirmOverlay")) << "told once";

    // The measures shown, stored in a file of their own, are told apart.
    FailFilesContaining("measures.json");
    app.Choose("MeasSettingsBtn", "None");
    ASSERT_TRUE(app.IsShown("ConfirmOverlay"));
    EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Choice Not Saved");
    platform::Files::InjectFaults(nullptr);
}

TEST(Chart, IsComputedAgainForACutButNotForAStep) {
    DetailDriver app(Desktop);
    app.OpenVideo({30, 30, 30, 30, 30});
    const auto chart = [&] { return app.Get<ui::Image>("ChartImage").GetTexture(); };
    const auto marker = [&] { return app.Get("ChartMarker").GetPlacement().AnchorMin.X; };
    const platform::Texture whole = chart();
    app.StepForward(1);
    // The same texture and not just equal pixels: a step moves the marker over the chart without
    // computing it again.
    EXPECT_EQ(chart(), whole);
    // The second of five frames is index 1 of 0 to 4, hence 1 / 4.
    EXPECT_EQ(marker(), 0.25f);

    app.Tap("TBtn_content_cut");
    EXPECT_NE(chart(), whole);
    // The frame on screen is now the first of the kept range, so the marker stands at the left
    // end.
    EXPECT_EQ(marker(), 0);
    app.Tap("TBtn_settings_backup_restore");
    EXPECT_EQ(app.Position(), "2 / 5");
}

TEST(Chart, TakesThePlaceOfTheStatisticsWhereThereIsNoRoomForBoth) {
    DetailDriver app(Phone);
    app.OpenVideo();
    // Statistics first, chart second.
    const auto shown = [&] { return std::pair(app.IsShown("MeasPanel"), app.IsShown("ChartPanel")); };
    EXPECT_EQ(shown(), std::pair(true, false));
    app.Tap("ChartToggle");
    EXPECT_EQ(shown(), std::pair(false, true));
    // At this wide, low size both have room; going back to the tall one brings the choice between
    // them up again.
    app.Resize(1080, 700);
    EXPECT_EQ(shown(), std::pair(true, true));
    app.Resize(1080, 1920);
    app.Choose("MeasSettingsBtn", "SettingsPanel/Done");
    // Closing the settings ends with the statistics on show, although the chart had been chosen
    // before.
    EXPECT_EQ(shown(), std::pair(true, false));
}

TEST(VideoTools, JumpsAndReportsWithinTheKeptRangeWhateverIsSelected) {
    DetailDriver app(Phone);
    app.OpenVideo({60, 10, 20, 40, 40, 30});
    app.Choose("MeasSettingsBtn", "None");
    app.Tap("SettingsPanel/Done");
    app.StepForward(1);
    // Drops the first frame, whose 60 would be the largest dental value, and keeps 10, 20, 40, 40,
    // 30.
    app.Choose("TBtn_menu", "Cut Left of Frame");

    app.Choose("TBtn_menu", "Jump to Max Dental");
    // The value 40 occurs twice; the jump goes to the first of them, third in the kept range.
    EXPECT_EQ(app.Position(), "3 / 5");
    app.Choose("TBtn_menu", "Jump to Max Ocular");
    EXPECT_EQ(app.Position(), "1 / 5");

    app.Choose("TBtn_menu", "CutList/Evaluation");
    app.Tap("Copy Text");
    // The frame number counts within the kept range, but the time runs from the start of the whole
    // video. That no measure is selected must not matter, as the report has its own values.
    EXPECT_THAT(app.Platform.System.CopiedText, HasSubstr("Max Dental Display\nframe 3 of 5   t = 0.15 s\n"));
    EXPECT_TRUE(app.Get<ui::Text>("Report").Fits());
}

/// Half a millimetre a pixel, so that 4 square pixels are a square millimetre.
FrameRecord FrameOf(const SyntheticFace::Face& face) {
    return {face.Landmarks, FaceAnalysisMeta{.Pix2mm = 0.5f}};
}

TEST(Evaluation, ReportsBothFrames) {
    SyntheticFace::Face winking = SyntheticFace::FrontWithMouthOpen(40);
    // Puts all points of one eye at the same height, so that its area becomes 0.
    for (int index = 60; index < 68; ++index)
        winking.Landmarks[index].Y = 480;
    std::vector frames(43, FrameOf(SyntheticFace::Front()));
    frames[40] = FrameOf(winking);
    FaceClip clip(nullptr, frames, std::make_unique<StillFrameSource>(platform::Texture()), 0);
    // Keeps the frames 40 to 42: the winking one and two ordinary ones.
    clip.CutStart = 40;

    // The wink has the larger dental area, 1200 against 900, and the smaller eye total, 750
    // against 1500, so the two parts name different frames. Frames 41 and 42 are equal and the
    // earlier one wins. The times are 40 / 30 = 1.33 and 41 / 30 = 1.37 s, counted from before the
    // cut. With the right eye at 0, L/R cannot be divided and reads n/a, while R/L is 0.000.
    EXPECT_EQ(Evaluation::BuildEvalReport(clip), "Max Dental Display\n"
                                                 "frame 1 of 3   t = 1.33 s\n"
                                                 "dental area: 1200.0\n"
                                                 "eye L: 750.0   eye R: 0.0\n"
                                                 "L/R: n/a   R/L: 0.000\n"
                                                 "\n"
                                                 "Max Eye Opening\n"
                                                 "frame 2 of 3   t = 1.37 s\n"
                                                 "eye L: 750.0   eye R: 750.0   total: 1500.0\n"
                                                 "L/R: 1.000   R/L: 1.000\n"
                                                 "dental area: 900.0");
}

TEST(Evaluation, WarnsWhenNoFrameHasLandmarks) {
    const TestPlatform platform;
    // Two default records, thus frames without landmarks: the clip has a length but no value to
    // search.
    const FaceClip clip(nullptr, std::vector<FrameRecord>(2), std::make_unique<StillFrameSource>(platform::Texture()),
                        0);
    EXPECT_FALSE(Evaluation::MaxOcularFrame(clip));
    EXPECT_FALSE(Evaluation::BuildEvalReport(clip));
    // Each call returns nothing and leaves one warning of its own, in the order of the calls.
    EXPECT_THAT(platform.Warnings(),
                ElementsAre("[FaceDetailView] Jump to max: no 'eye.left/eye.right' values in clip.",
                            "[FaceDetailView] Eval: dental/eye series unavailable for this clip."));
}

} // namespace
} // namespace quorvane::test
