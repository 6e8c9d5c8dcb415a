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

TEST(SettingsPanel, ItemsFollowTheirMeasureAndTheMeasureItsLastItem) {
    DetailDriver app(Phone);
    app.OpenPhoto();
    app.Choose("MeasSettingsBtn", "None");
    EXPECT_FALSE(app.IsShown("DetailBackBtn"));
    EXPECT_EQ(app.Statistics(), "");
    EXPECT_TRUE(SamePixels(app.ShownImage(), FaceCatalog::Instance().LoadDetail(app.Newest().Id).Crop));

    app.Tap("FAI");
    app.Tap("POSE");
    EXPECT_THAT(app.Rows("MeasureRows"),
                ElementsAre("POSITION", "POSE", "pitch", "roll", "yaw", "INTERCANTHAL", "MOUTH LENGTH", "OUTER EYE",
                            "FAI", "ORAL CE", "BROW", "EYE AREA", "DENTAL", "NOSE FRONTAL", "SKIN TONE", "LATERAL"));

    for (const char* item : {"yaw", "pitch", "roll"})
        app.Tap(item);
    EXPECT_FALSE(app.Get<ui::Toggle>("POSE").IsOn());
    EXPECT_THAT(app.Rows("MeasureRows"), Not(Contains("yaw")));
    EXPECT_THAT(app.Statistics(), Not(HasSubstr("POSE")));

    app.Tap("POSE");
    EXPECT_TRUE(app.Get<ui::Toggle>("pitch").IsOn());
    app.Tap("MeasPanel");
    EXPECT_FALSE(app.IsShown("SettingsPanel"));
    EXPECT_TRUE(app.IsShown("RotateBtn"));
}

TEST(SettingsPanel, TheSelectionIsStoredWithItsEntry) {
    DetailDriver app(Phone);
    app.OpenPhoto();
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
    EXPECT_EQ(app.ShownImage(), smallest);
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
    app.Choose("MeasSettingsBtn", "EYE AREA");
    for (const char* hidden : {"ChartPanel", "Transport", "PoseHeader", "Force Frontal"})
        EXPECT_FALSE(app.IsShown(hidden)) << hidden;

    app.Tap("SettingsPanel/Done");
    EXPECT_TRUE(app.IsShown("ChartPanel"));
    EXPECT_TRUE(app.IsShown("Transport"));
    EXPECT_THAT(app.Rows("ChartLegend"), testing::SizeIs(1));
    EXPECT_EQ(app.TextOf("Legend"), "fai");

    app.Choose("MeasSettingsBtn", "All");
    app.Tap("SettingsPanel/Done");
    EXPECT_GE(app.Get("ChartLegend").CanvasRect().Y, app.Get("ChartPanel").CanvasRect().Y);
}

} // namespace
} // namespace quorvane::test
