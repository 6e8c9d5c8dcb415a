// Choosing measures, items and the text size, and finding the choice again.
#include "platform/ui/Controls.h"
#include "screens/shell/AppSettings.h"
#include "tests/screens/detail/DetailDriver.h"

namespace quorvane::test {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;

// Opens the settings panel, taps its rows and compares the statistics, the picture and the visible
// widgets after it closes. A choice takes effect on the open item at once and is stored with its
// entry, while the text size goes to AppSettings. The later tests look at how the panel shares the
// screen: what it hides while open, what returns when it closes, and that the second tap of a
// double tap reaches nothing behind it.
TEST(SettingsPanel, ItemsFollowTheirMeasureAndTheMeasureItsLastItem) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    app.Choose("MeasSettingsBtn", "None");
    EXPECT_FALSE(app.IsShown("DetailBackBtn"));
    EXPECT_EQ(app.Statistics(), "");
    // With no measure chosen nothing is drawn on the picture, so it has to equal the stored crop
    // pixel for pixel.
    EXPECT_TRUE(SamePixels(app.ShownImage(), FaceCatalog::Instance().LoadDetail(app.Newest().Id).Crop));

    app.Tap("FAI");
    app.Tap("POSE");
    // The items of a measure are listed below it only while it is on: POSE brings pitch, roll and
    // yaw, whereas EYE AREA is off here and stands alone.
    EXPECT_THAT(app.Rows("MeasureRows"),
                ElementsAre("POSITION", "POSE", "pitch", "roll", "yaw", "INTERCANTHAL", "MOUTH LENGTH", "OUTER EYE",
                            "FAI", "ORAL CE", "BROW", "EYE AREA", "DENTAL", "NOSE FRONTAL", "SKIN TONE", "LATERAL"));

    // Switching off the last item switches off the measure itself, and its item rows go with it.
    for (const char* item : {"yaw", "pitch", "roll"})
        app.Tap(item);
    EXPECT_FALSE(app.Get<ui::Toggle>("POSE").IsOn());
    EXPECT_THAT(app.Rows("MeasureRows"), Not(Contains("yaw")));
    EXPECT_THAT(app.Statistics(), Not(HasSubstr("POSE")));

    app.Tap("POSE");
    // Turning the measure on again must bring its items back on, or it would be a measure that
    // shows nothing.
    EXPECT_TRUE(app.Get<ui::Toggle>("pitch").IsOn());
    app.Tap("MeasPanel");
    EXPECT_FALSE(app.IsShown("SettingsPanel"));
    EXPECT_TRUE(app.IsShown("RotateBtn"));
}

TEST(SettingsPanel, TheSelectionIsStoredWithItsEntry) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    // Each tap flips a row: DENTAL starts off and is added, FAI and eye.left start on and are
    // taken away.
    for (const char* row : {"MeasSettingsBtn", "DENTAL", "FAI", "eye.left", "SettingsPanel/Done"})
        app.Tap(row);
    const std::string chosen = app.Statistics();
    EXPECT_THAT(chosen, testing::AllOf(HasSubstr("DENTAL"), HasSubstr("eye.r"), Not(HasSubstr("eye.l")),
                                       Not(HasSubstr("FAI"))));
    app.Reopen();
    EXPECT_EQ(app.Statistics(), chosen);

    // An entry that has none takes over the last one, and stores nothing until the user chooses.
    app.OpenVideo();
    EXPECT_THAT(app.Statistics(), testing::AllOf(HasSubstr("DENTAL"), Not(HasSubstr("eye.l"))));
    EXPECT_FALSE(app.StoredFiles().contains("measures.json"));
}

TEST(SettingsPanel, TheTextSizeRedrawsWithinItsRange) {
    DetailDriver app(Phone);
    app.OpenClip({true});
    const platform::Texture smallest = app.ShownImage();
    app.Choose("MeasSettingsBtn", "TextSizeRow/-");
    // The size starts at its lower end, so this compares the texture itself and not its pixels: a
    // tap without effect must not even draw anew.
    EXPECT_EQ(app.ShownImage(), smallest);
    // Four taps lead from 1 to 5, and the fifth stays there.
    for (const char* expected : {"2", "3", "4", "5", "5"}) {
        app.Tap("TextSizeRow/+");
        EXPECT_EQ(app.TextOf("TextSizeRow/Value"), expected);
    }
    EXPECT_EQ(AppSettings::MeasureTextSize(), 5);
    EXPECT_FALSE(SamePixels(app.ShownImage(), smallest));
}

TEST(SettingsPanel, AVideosChartKeepsOutOfTheWayAndThenShowsTheNewSelection) {
    DetailDriver app(Desktop);
    app.OpenVideo();
    // Both FAI and EYE AREA start on; this tap removes EYE AREA, which leaves fai as the single
    // legend row below.
    app.Choose("MeasSettingsBtn", "EYE AREA");
    // The chart and the transport give way while the panel is open and have to return; the pose
    // rows are for photos and not offered for a video.
    for (const char* hidden : {"ChartPanel", "Transport", "PoseHeader", "Force Frontal"})
        EXPECT_FALSE(app.IsShown(hidden)) << hidden;

    app.Tap("SettingsPanel/Done");
    EXPECT_TRUE(app.IsShown("ChartPanel"));
    EXPECT_TRUE(app.IsShown("Transport"));
    EXPECT_THAT(app.Rows("ChartLegend"), testing::SizeIs(1));
    EXPECT_EQ(app.TextOf("Legend"), "fai");

    app.Choose("MeasSettingsBtn", "All");
    app.Tap("SettingsPanel/Done");
    // With all measures chosen the legend is at its longest and still must not reach beyond the
    // panel's edge.
    EXPECT_GE(app.Get("ChartLegend").CanvasRect().Y, app.Get("ChartPanel").CanvasRect().Y);
}

TEST(SettingsPanel, ATapMadeBeforeTheScreenShowsItOpenOrClosedReachesNothingElse) {
    // A quick double click or double tap on what opens or closes the panel, or on the dim beside it over a button of
    // the screen, does what one tap does: the second tap comes before the screen has shown what the first one did.
    const char* const buttons[] = {"DetailBackBtn", "ExportBtn", "MeasSettingsBtn", "LandmarkToggle",
                                   "RotateBtn",     "DeleteBtn", "PhotoToolsBtn"};
    for (const auto kind : {Desktop, Phone}) {
        for (const bool video : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << (kind == Desktop ? "desktop, " : "phone, ") << (video ? "video" : "photo"));
            DetailDriver app(kind);
            if (video)
                app.OpenVideo();
            else
                app.OpenPhoto();
            // The toggle's label is part of the comparison because a stray tap on it changes no
            // widget's visibility and would go unnoticed otherwise.
            const auto screen = [&] {
                return std::tuple(ActiveChildren(app.Canvas()), app.Rows("SafeArea"),
                                  app.TextOf("LandmarkToggle/Label"));
            };
            // Loads the entry anew so that each attempt starts from the same state, and lets the
            // screen draw once before it is tapped.
            const auto reopen = [&](bool withPanel) {
                app.App().ShowDetailFromCatalog(FaceCatalog::Instance().LoadClip(app.Newest().Id));
                app.Platform.Step();
                if (withPanel)
                    app.Tap("MeasSettingsBtn");
            };
            reopen(false);
            const auto closed = screen();
            // The closed panel already has its place, which tells which buttons it will cover.
            const ui::Rect panel = app.Get("SettingsPanel").CanvasRect();
            std::vector<std::string> dimmed;
            for (const char* button : buttons) {
                // Keeps buttons whose centre lies outside the panel: at the others a tap would
                // land on the panel and not on the dim.
                if (app.IsShown(button) && !panel.Contains(app.Get(button).CanvasRect().Centre()))
                    dimmed.emplace_back(button);
            }
            // With no button left, the loop over them below would pass without testing anything.
            ASSERT_THAT(dimmed, Not(testing::IsEmpty()));
            app.Tap("MeasSettingsBtn");
            const auto open = screen();

            reopen(false);
            app.DoubleTap("MeasSettingsBtn");
            EXPECT_EQ(screen(), open) << "opened by a double tap";
            reopen(true);
            app.Tap("SettingsPanel/Header");
            EXPECT_EQ(screen(), open) << "a tap on the panel between its controls";
            app.DoubleTap("SettingsPanel/Done");
            EXPECT_EQ(screen(), closed) << "closed by a double tap on Done";
            for (const std::string& button : dimmed) {
                reopen(true);
                // The first tap closes the panel, which uncovers the button; the second must not
                // press it.
                app.DoubleTapAt(app.PointOn(button));
                EXPECT_EQ(screen(), closed) << "closed by a double tap on the dim over " << button;
            }

            // Back leaves a phone's screen with the panel open, and Escape leaves the panel open on the desktop.
            reopen(true);
            app.PressBack();
            EXPECT_EQ(app.IsShown("SettingsPanel"), kind == Desktop);
            EXPECT_EQ(app.IsShown("CatalogView"), kind == Phone);
        }
    }
}

} // namespace
} // namespace quorvane::test
