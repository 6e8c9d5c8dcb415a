// The detail screen's states: what it shows of an item, and that nothing of one item outlives it.
#include "screens/detail/FaceDetailView.h"

#include "tests/screens/detail/DetailDriver.h"

namespace quorvane::test {
namespace {

using testing::HasSubstr;
using testing::IsEmpty;
using testing::Not;

// Opens photos, clips and videos in an app driven as a phone or a desktop, and compares what the
// detail screen shows with what the open item alone should give. Several tests record a reference
// first, such as an image without overlay or the list of visible widgets, then toggle, open or
// leave, and compare again. Items reach the screen through the driver's Open calls or straight
// through App(), and either way has to replace what the former item left there.
TEST(FaceDetailView, AFreshPhotoShowsTheDefaultMeasuresOfItsPose) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    EXPECT_THAT(app.Statistics(), testing::StartsWith("FAI\n"));
    EXPECT_THAT(app.Statistics(), HasSubstr("EYE AREA\n  eye.r: 176.1 mm²"));
    EXPECT_THAT(app.Statistics(), Not(HasSubstr("LATERAL")));
    EXPECT_TRUE(app.StoredFiles().contains("measures.json"));

    // Emptying the selection before the second import shows that the profile's measures come from
    // its own pose and not from the last choice.
    app.Choose("MeasSettingsBtn", "None");
    app.PressBack();
    app.OpenPhoto(SyntheticFace::Profile());
    EXPECT_THAT(app.Statistics(), HasSubstr("LATERAL\n"));
    EXPECT_THAT(app.Statistics(), Not(HasSubstr("mm²")));
    EXPECT_THAT(app.Platform.Errors(), IsEmpty());
}

TEST(FaceDetailView, TheLandmarkOverlayLeavesNoTraceAndStartsOff) {
    DetailDriver app(Phone);
    app.OpenClip({true});
    const platform::Texture plain = app.ShownImage();
    // The comparison is negated: with the overlay on the pixels must differ from the plain image,
    // with it off they must match exactly. The odd number of taps leaves the overlay on, which
    // gives the OFF expected of the newly opened clip below its meaning.
    for (const bool on : {true, false, true}) {
        app.Tap("LandmarkToggle");
        EXPECT_EQ(app.TextOf("LandmarkToggle/Label"), on ? "LM" : "OFF");
        EXPECT_NE(SamePixels(app.ShownImage(), plain), on);
    }
    app.OpenClip({true});
    EXPECT_EQ(app.TextOf("LandmarkToggle/Label"), "OFF");
    EXPECT_TRUE(SamePixels(app.ShownImage(), plain));
}

TEST(FaceDetailView, AnItemThatCannotBeDrawnShowsAndExportsNothingOfThePreviousOne) {
    DetailDriver app(Desktop);
    // The pass without a crop has to come last: it leaves its clip, of which just the second frame
    // can be drawn, open for the steps after the loop.
    for (const bool hasCrop : {true, false}) {
        app.OpenClip({true});
        if (hasCrop)
            app.App().ShowDetailFromCatalog(FaceClip::OfStill(nullptr, {}, app.ShownImage()));
        else
            app.OpenClip({false, true, false});
        EXPECT_FALSE(app.ShownImage());
        EXPECT_FALSE(app.IsShown("MeasPanel"));

        // Older text tells two outcomes apart: copying empty statistics replaces it with nothing,
        // while a copy that did not run would leave it there.
        app.Platform.System.CopiedText = "older";
        app.Choose("ExportBtn", "Text to Clipboard");
        app.Choose("ExportBtn", "Image to Clipboard");
        app.App().OnNativeMenuSaveFile(app.Platform.Dir() / "out.png");
        EXPECT_EQ(app.Platform.System.CopiedText, "");
        EXPECT_FALSE(app.Platform.System.CopiedImage);
        EXPECT_FALSE(std::filesystem::exists(app.Platform.Dir() / "out.png"));
    }

    // Goes from the first frame over the drawable second one to the third, which has no picture of
    // its own.
    app.StepForward(2);
    EXPECT_TRUE(app.ShownImage()) << "its own last good frame stays";
    EXPECT_TRUE(app.IsShown("MeasPanel"));
}

TEST(FaceDetailView, AFreshItemIsShownEvenWhenItsSelectionCannotBeStored) {
    DetailDriver app(Phone);
    // Has to be in place before the photo is opened, because the import already stores the default
    // selection.
    FailFilesContaining("measures.json");
    app.OpenPhoto();
    // The photo is imported, only its selection is not kept with it.
    EXPECT_EQ(app.TextOf("ConfirmCard/Title"), "Choice Not Saved");
    app.Tap("ConfirmCard/OK");
    EXPECT_TRUE(app.ShownImage());
    app.Tap("DetailBackBtn");
    EXPECT_TRUE(app.IsShown("CatalogView"));
    EXPECT_EQ(FaceCatalog::Instance().Entries().size(), 1u);
}

TEST(FaceDetailView, FaceNotFoundShowsAFixedSquareAndTheWayOut) {
    DetailDriver app(Desktop);
    app.App().ShowFaceNotFound(false, {});
    EXPECT_TRUE(app.IsShown("FaceNotFound"));
    EXPECT_FALSE(app.IsShown("RetryBtn"));
    EXPECT_FALSE(app.IsShown("ZoomInBtn"));
    EXPECT_FALSE(app.App().Detail().IsViewingClip());
    app.Resize(1080, 600);
    app.Drag({500, 300}, {600, 300});
    // The square takes the full height of 600 and is centred, with (1080 - 600) / 2 = 240 at its
    // left. The drag by 100 must not move it.
    EXPECT_THAT(app.Get("DetailDisplay").CanvasRect(), IsRect(240, 0, 600, 600));

    app.App().ShowFaceNotFound(true, {});
    app.Tap("RetryBtn");
    EXPECT_EQ(app.App().Screen(), AppController::AppScreen::Camera);
    EXPECT_FALSE(app.IsShown("FaceNotFound"));
}

TEST(FaceDetailView, NoPanelOrPopupOutlivesItsItem) {
    struct Case {
        bool Video;
        std::vector<const char*> Taps;
    };
    const Case cases[] = {
        {false, {"PhotoToolsBtn"}},
        {false, {"DeleteBtn"}},
        {true, {"MeasSettingsBtn"}},
        {true, {"ExportBtn"}},
        {true, {"TBtn_menu"}},
        {true, {"TBtn_menu", "CutList/Evaluation"}},
        {true, {"ChartToggle", "TBtn_play_arrow"}},
    };
    DetailDriver app(Phone);
    app.OpenPhoto();
    app.OpenVideo();
    // The user sees the screen before tapping it: a tap on it as it was, with a popup or panel still shown, is none.
    const auto open = [&](bool video) {
        // The newest entry comes first: the video was opened after the photo, so it has index 0
        // and the photo index 1.
        FaceCatalog& catalog = FaceCatalog::Instance();
        app.App().ShowDetailFromCatalog(catalog.LoadClip(catalog.Entries()[video ? 0 : 1]->Id));
        app.Platform.Step();
    };
    const std::vector<Action> ways = {[&] { open(true); }, [&] { app.App().ShowFaceNotFound(true, {}); },
                                      [&] { app.App().ShowCatalog(); }};
    const auto visible = [&] { return std::pair(app.Rows("SafeArea"), ActiveChildren(app.Canvas())); };
    for (const Action& leave : ways) {
        app.App().ShowCatalog();
        leave();
        const auto expected = visible();
        for (const auto& [video, taps] : cases) {
            open(video);
            const auto before = visible();
            for (const char* tap : taps)
                app.Tap(tap);
            // Without this check, a tap that opened nothing would let the comparison after leaving
            // pass for no reason.
            EXPECT_NE(visible(), before) << taps.back();
            leave();
            EXPECT_EQ(visible(), expected) << taps.back();
        }
    }
    EXPECT_THAT(app.Platform.Errors(), IsEmpty());
}

} // namespace
} // namespace quorvane::test
