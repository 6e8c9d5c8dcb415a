// Zooming and moving the image.
#include "tests/screens/detail/DetailDriver.h"

namespace quorvane::test {
namespace {

using ui::Point;

/// On a screen as many pixels wide as the canvas has units.
ui::Rect ImageRect(DetailDriver& app) {
    return app.Get("DetailDisplay").CanvasRect();
}

// On a phone held upright the viewport is {0, 840, 1080, 1080}, and the back button's lower edge lies 140 below its
// top: the whole image is shown below that, {70, 840, 940, 940}.

TEST(Viewport, PinchZoomsAboutTheFingersWithinItsLimits) {
    DetailDriver app(Phone);
    app.OpenClip({true});
    EXPECT_THAT(ImageRect(app), IsRect(70, 840, 940, 940));
    app.Pinch({300, 1140}, 100, 200);
    EXPECT_THAT(ImageRect(app), IsRect(-160, 540, 1880, 1880));
    app.Pinch({300, 500}, 100, 200);
    EXPECT_THAT(ImageRect(app), IsRect(-160, 540, 1880, 1880)) << "beside the viewport";
    app.Pinch({300, 1140}, 50, 500);
    EXPECT_THAT(ImageRect(app), IsRect(-620, -60, 3760, 3760));
    app.Pinch({300, 1140}, 500, 10);
    EXPECT_THAT(ImageRect(app), IsRect(70, 840, 940, 940));
}

TEST(Viewport, ADragThatBeginsOnTheImageMovesItByAtMostAQuarter) {
    DetailDriver app(Phone);
    app.OpenClip({true});
    app.Drag({500, 700}, {600, 1400});
    EXPECT_THAT(ImageRect(app), IsRect(70, 840, 940, 940));
    app.Drag({500, 900}, {600, 700});
    EXPECT_THAT(ImageRect(app), IsRect(170, 745, 940, 940));
    app.Drag({1000, 900}, {10, 1900});
    EXPECT_THAT(ImageRect(app), IsRect(-95, 1075, 940, 940));

    app.Tap("LandmarkToggle");
    EXPECT_THAT(ImageRect(app), IsRect(-95, 1075, 940, 940)) << "a redraw keeps the view";
    app.OpenClip({true});
    EXPECT_THAT(ImageRect(app), IsRect(70, 840, 940, 940)) << "another item does not";
}

TEST(Viewport, TheTransportStripEndsADragAndAPopupAllowsNone) {
    DetailDriver app(Phone);
    app.OpenClip({true, true});
    app.Drag({500, 920}, {500, 680});
    EXPECT_THAT(ImageRect(app), IsRect(70, 780, 940, 940));

    for (const char* opener : {"ExportBtn", "MeasSettingsBtn", "TBtn_menu"}) {
        app.OpenClip({true, true});
        app.Tap(opener);
        app.Pinch({300, 1800}, 100, 200);
        EXPECT_THAT(ImageRect(app), IsRect(70, 840, 940, 940)) << opener;
    }
}

TEST(Viewport, TheDesktopHasWheelMouseAndButtons) {
    // The viewport is {0, 0, 800, 800}; the back button, 8 mm at 96 dpi, ends 20 + 30.24 below its top.
    constexpr float Fit = 800 - 50.24f;
    DetailDriver app(Desktop);
    app.Resize(1080, 800);
    app.OpenClip({true});
    EXPECT_THAT(ImageRect(app), IsRect(25.12, 0, Fit, Fit));
    app.Tap("ZoomInBtn");
    EXPECT_THAT(ImageRect(app), IsRect(-68.60, -100, 1.25 * Fit, 1.25 * Fit));
    app.Drag({400, 400}, {450, 380});
    EXPECT_THAT(ImageRect(app), IsRect(-18.60, -120, 1.25 * Fit, 1.25 * Fit));
    app.Tap("ZoomOutBtn");
    EXPECT_THAT(ImageRect(app), IsRect(65.12, -16, Fit, Fit));
    app.Tap("ZoomFitBtn");
    EXPECT_THAT(ImageRect(app), IsRect(25.12, 0, Fit, Fit));

    for (const Point over : {Point{200, 100}, Point{900, 400}, app.PointOn("ZoomInBtn")}) {
        app.Canvas().Wheel(over, 25);
        app.Platform.Step();
        const double zoom = std::exp(0.3);
        EXPECT_THAT(ImageRect(app), IsRect(200 - (200 - 25.12) * zoom, 100 - 100 * zoom, Fit * zoom, Fit * zoom));
    }
}

TEST(Viewport, TheWheelOverADialogLeavesThePictureBehindItAsItIs) {
    const std::pair<const char*, std::function<void(DetailDriver&)>> dialogs[] = {
        {"a question", [](DetailDriver& app) { (void)app.App().ShowDialogAsync("Title", "Message", "Yes", "No"); }},
        {"the about page", [](DetailDriver& app) { app.App().ShowAbout(); }}};
    for (const auto& [name, show] : dialogs) {
        DetailDriver app(Desktop);
        app.OpenClip({true});
        const ui::Rect shown = ImageRect(app);
        show(app);
        app.Platform.Step();
        app.Canvas().Wheel({200, 100}, 25);
        app.Platform.Step();
        EXPECT_EQ(ImageRect(app), shown) << name;
    }
}

} // namespace
} // namespace quorvane::test
