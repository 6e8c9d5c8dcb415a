// The rectangles of the detail screen for every shape of canvas.
#include "screens/detail/DetailLayout.h"

#include "tests/screens/detail/DetailDriver.h"

namespace quorvane::test {
namespace {

using DetailLayout::Metrics;
using ui::Rect;

// Checks where the detail screen puts its panels and controls, in two ways. Some tests pass canvas
// sizes straight to the functions of DetailLayout and compare the results with tables of numbers;
// the others drive the app, resize it and read the rectangles back from its nodes. Y grows
// upwards, so a rectangle's Top() is its largest y and a panel at y 0 touches the bottom edge.
// Rectangles are compared to within a tenth of a unit, and the app must have a photo or clip open
// before those of its controls are read.
auto Near(const Rect& rect) {
    return IsRect(rect.X, rect.Y, rect.Width, rect.Height);
}

// Several rows stand just either side of a limit where the arrangement changes. On a phone canvas
// 1080 wide, a video is compact at a height of 649 and roomy at 650; on the desktop with 4 units
// to a millimetre, the change lies between 453 and 454. In the roomy phone row the panels stack up
// from the bottom: transport to 80, chart to 80 + 208 = 288, viewport and statistics to 288 + 232
// = 520, which leaves 130 free above them.
TEST(DetailLayout, PlacesThePanels) {
    struct Case {
        const char* Name;
        Metrics Canvas;
        bool Video;
        DetailLayout::Panels Expected;
    };
    // clang-format off
    const Case cases[] = {
        // viewport, statistics, chart, settings, transport
        {"portrait photo", {1080, 1920}, false,
         {{0, 840, 1080, 1080}, {0, 200, 1080, 640}, {}, {0, 840, 1080, 1080}, {}}},
        {"portrait video", {1080, 1920}, true,
         {{0, 840, 1080, 1080}, {0, 200, 1080, 520}, {0, 200, 1080, 520}, {0, 840, 1080, 1080}, {0, 720, 1080, 120}}},
        {"a square is portrait", {1080, 1080}, false,
         {{0, 0, 1080, 1080}, {0, 200, 1080, 0}, {}, {0, 0, 1080, 1080}, {}}},
        {"landscape photo", {1080, 650}, false,
         {{0, 0, 650, 650}, {650, 0, 430, 650}, {}, {0, 0, 650, 650}, {}}},
        {"compact video, its slider above its buttons", {1080, 649}, true,
         {{0, 0, 649, 649}, {649, 270, 431, 379}, {649, 270, 431, 379}, {0, 0, 649, 649}, {649, 130, 431, 140}}},
        {"roomy video", {1080, 650}, true,
         {{0, 288, 232, 232}, {232, 288, 848, 232}, {0, 80, 1080, 208}, {0, 0, 460, 650}, {0, 0, 1080, 80}}},
        {"compact on the desktop", {1080, 453, true, 4}, true,
         {{0, 0, 453, 453}, {453, 84, 627, 369}, {453, 84, 627, 369}, {0, 0, 453, 453}, {453, 44, 627, 40}}},
        {"roomy on the desktop, lowest chart", {1080, 454, true, 4}, true,
         {{0, 210, 200, 200}, {200, 210, 880, 200}, {0, 40, 1080, 170}, {0, 0, 460, 454}, {0, 0, 1080, 40}}},
    };
    // clang-format on
    for (const auto& [name, canvas, video, expected] : cases) {
        SCOPED_TRACE(name);
        const DetailLayout::Panels panels = DetailLayout::MeasurementLayout(canvas, video);
        EXPECT_THAT(panels.Viewport, Near(expected.Viewport));
        EXPECT_THAT(panels.Statistics, Near(expected.Statistics));
        EXPECT_THAT(panels.Settings, Near(expected.Settings));
        // The rows for photos leave chart and transport empty, and nothing is asked of those two.
        if (video) {
            EXPECT_THAT(panels.Chart, Near(expected.Chart));
            EXPECT_THAT(panels.Transport, Near(expected.Transport));
        }
    }
}

// With 4 units to a millimetre the two sizes are 11 and 13. In proportion, 2.8 units would give
// about 7.7 and 9.1, so 10 for both shows the lower limit at work.
TEST(DetailLayout, ScalesTheFontsButKeepsThemReadable) {
    EXPECT_EQ(DetailLayout::LandmarkLabelSize({1080, 600}), 22);
    EXPECT_EQ(DetailLayout::LandmarkLabelSize({1080, 1920}), 40);
    for (const auto& [unitsPerMm, label, chart] : {std::tuple{4.0f, 11, 13}, {2.8f, 10, 10}}) {
        const auto controls = DetailLayout::TransportLayout({1080, 600, true, unitsPerMm});
        EXPECT_EQ(controls.LabelSize, label);
        EXPECT_EQ(controls.ChartLabelSize, chart);
    }

    // The statistics size also depends on the Dpi of the current device, so the app is set up
    // before it is asked for. A Dpi of 0 must still give a usable size.
    DetailDriver app(Phone);
    EXPECT_EQ(DetailLayout::CalcStatsFontSize(1080, 3.5f), 58);
    platform::Device::Current().Dpi = 0;
    EXPECT_EQ(DetailLayout::CalcStatsFontSize(1080, 3.5f), 18);
}

TEST(DetailLayout, TheControlsFollowTheScreenAsItTurns) {
    DetailDriver app(Phone);
    const auto rectOf = [&](const char* path) { return app.Get(path).CanvasRect(); };
    app.OpenPhoto();
    EXPECT_THAT(rectOf("DetailBackBtn"), IsRect(20, 1780, 120, 120));
    EXPECT_THAT(rectOf("ExportBtn"), IsRect(40, 0, 120, 120));
    EXPECT_THAT(rectOf("RotateBtn"), IsRect(588, 0, 120, 120));
    EXPECT_THAT(rectOf("PhotoToolsBtn"), IsRect(920, 0, 120, 120));

    // The slider is centred in the transport strip, which runs from 720 to 840: 740 + 40 = 780.
    app.OpenVideo();
    EXPECT_FALSE(app.IsShown("RotateBtn"));
    EXPECT_THAT(rectOf("DeleteBtn"), IsRect(920, 0, 120, 120));
    EXPECT_THAT(rectOf("FrameSlider"), IsRect(564, 740, 230, 80));
    EXPECT_FALSE(app.IsShown("TBtn_content_cut"));

    // These proportions are those of a 1080 x 650 canvas, the lowest roomy one. The buttons shrink
    // to 64 and sit midway in the space above the panels: 553 + 32 = 585, halfway between 520 and
    // 650.
    app.Resize(2160, 1300);
    EXPECT_THAT(rectOf("DetailBackBtn"), IsRect(20, 553, 64, 64));
    EXPECT_THAT(rectOf("ExportBtn"), IsRect(210, 553, 64, 64));
    EXPECT_THAT(rectOf("DeleteBtn"), IsRect(976, 553, 64, 64));
    EXPECT_THAT(rectOf("FrameSlider"), IsRect(368, 16, 502, 48));
    EXPECT_TRUE(app.IsShown("TBtn_content_cut"));
    EXPECT_FALSE(app.IsShown("ChartToggle"));
}

// The drop is how far the button reaches down into the viewport, whose top is at 840 + 1080 =
// 1920, so the first case gives 1920 - 1780 = 140. A button that merely touches an edge does not
// overlap. The last one would ask for 920 but gets 216, a fifth of the viewport's height.
TEST(DetailLayout, TheImageDropsBelowABackButtonOverItsCorner) {
    const Rect viewport{0, 840, 1080, 1080};
    const struct {
        const char* Name;
        Rect Button;
        float Drop;
    } cases[] = {
        {"over the top-left corner", {20, 1780, 120, 120}, 140},
        {"over the top edge only", {500, 1900, 60, 60}, 20},
        {"above the viewport", {20, 1920, 120, 60}, 0},
        {"beside it", {1080, 1780, 120, 120}, 0},
        {"so long that the image would shrink too far", {20, 1000, 120, 1000}, 216},
    };
    for (const auto& [name, button, drop] : cases)
        EXPECT_FLOAT_EQ(DetailLayout::ImageDrop(viewport, button), drop) << name;
}

TEST(DetailLayout, TheBackButtonLeavesTheImagesCornerClear) {
    const struct {
        platform::PlatformKind Kind;
        int Width;
        int Height;
        bool Video;
    } cases[] = {{Phone, 1080, 1920, false},  {Phone, 1920, 1080, false}, {Phone, 1080, 1920, true},
                 {Desktop, 1280, 800, false}, {Desktop, 480, 340, false}, {Desktop, 1920, 1200, true}};
    for (const auto& [kind, width, height, video] : cases) {
        SCOPED_TRACE(testing::Message() << width << " x " << height << (video ? " video" : " photo"));
        // Opened at the first size of its kind, then turned or resized, with the image at its first fit throughout.
        DetailDriver app(kind);
        video ? app.OpenVideo() : app.OpenPhoto();
        app.Resize(width, height);
        const Rect viewport = app.Get("DetailViewport").CanvasRect();
        const Rect image = app.Get("DetailDisplay").CanvasRect();
        const Rect back = app.Get("DetailBackBtn").CanvasRect();
        // The image ends below the button or at the viewport's top, whichever is lower. It makes
        // that room while staying centred and resting on the viewport's bottom edge.
        EXPECT_LE(image.Top(), std::min(back.Y, viewport.Top()) + 0.01f);
        EXPECT_GE(image.X, viewport.X);
        EXPECT_NEAR(image.Centre().X, viewport.Centre().X, 0.01f);
        EXPECT_NEAR(image.Y, viewport.Y, 0.01f);
    }
}

TEST(DetailLayout, SmallControlsKeepTheirLabelsWholeAndStayApart) {
    DetailDriver app(Desktop);
    // With 1200 frames, the position has four digits on both sides once the slider is tapped at
    // nine tenths.
    app.OpenClip(std::vector(1200, true));
    app.Tap("FrameSlider", ui::Point{0.9f, 0.5f});
    app.Resize(2560, 800);
    for (const char* label : {"LandmarkToggle/Label", "FrameLabel", "ChartToggle/Label"})
        EXPECT_TRUE(app.Get<ui::Text>(label).Fits()) << label;
    EXPECT_LE(app.Get("TBtn_menu").CanvasRect().Right(), app.Get("ChartToggle").CanvasRect().X);
}

TEST(DetailLayout, AStripTooNarrowForItsSliderBesideTheButtonsPutsItAboveThem) {
    DetailDriver app(Phone);
    // Scaled to a width of 1080, this canvas is about 607 high, under the 650 that a roomy video
    // needs, so the strip is the narrow one beside the viewport.
    app.Resize(1920, 1080);
    app.OpenClip({true, true});
    ASSERT_TRUE(app.IsShown("FrameSlider"));
    const Rect slider = app.Get("FrameSlider").CanvasRect();
    const Rect strip = app.Get("Transport").CanvasRect();
    EXPECT_GE(slider.Width, 0.9f * strip.Width);
    for (const char* button : {"TBtn_skip_previous", "TBtn_menu", "ChartToggle"})
        EXPECT_LE(app.Get(button).CanvasRect().Top(), slider.Y) << button;
    app.Tap("FrameSlider", {0.9f, 0.5f});
    EXPECT_EQ(app.Position(), "2 / 2");

    // The menu button must answer near both ends as well as in its middle. Cancel closes the popup
    // so that the next tap reaches the button again.
    for (const float across : {0.1f, 0.5f, 0.9f}) {
        app.Tap("TBtn_menu", {across, 0.5f});
        ASSERT_TRUE(app.IsShown("CutPopup")) << across;
        app.Tap("CutList/Cancel");
    }
}

} // namespace
} // namespace quorvane::test
