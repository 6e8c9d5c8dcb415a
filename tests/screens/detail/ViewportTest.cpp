// Zooming and moving the image.
#include "tests/screens/detail/DetailDriver.h"

namespace quorvane::test {
namespace {

using ui::Point;

/// On a screen as many pixels wide as the canvas has units.
ui::Rect ImageRect(DetailDriver& app) {
    return app.Get("DetailDisplay").CanvasRect();
}

TEST(Viewport, PinchZoomsAboutTheFingersWithinItsLimits) {
    DetailDriver app(Phone);
    app.OpenClip({true});
    app.Pinch({300, 1140}, 100, 200);
    EXPECT_THAT(ImageRect(app), IsRect(-300, 540, 2160, 2160));
    app.Pinch({300, 500}, 100, 200);
    EXPECT_THAT(ImageRect(app), IsRect(-300, 540, 2160, 2160)) << "beside the viewport";
    app.Pinch({300, 1140}, 50, 500);
    EXPECT_THAT(ImageRect(app), IsRect(-900, -60, 4320, 4320));
    app.Pinch({300, 1140}, 500, 10);
    EXPECT_THAT(ImageRect(app), IsRect(0, 840, 1080, 1080));
}

TEST(Viewport, ADragThatBeginsOnTheImageMovesItByAtMostAQuarter) {
    DetailDriver app(Phone);
    app.OpenClip({true});
    app.Drag({500, 700}, {600, 1400});
    EXPECT_THAT(ImageRect(app), IsRect(0, 840, 1080, 1080));
    app.Drag({500, 900}, {600, 700});
    EXPECT_THAT(ImageRect(app), IsRect(100, 640, 1080, 1080));
    app.Drag({1000, 900}, {10, 1900});
    EXPECT_THAT(ImageRect(app), IsRect(-270, 1110, 1080, 1080));

    app.Tap("LandmarkToggle");
    EXPECT_THAT(ImageRect(app), IsRect(-270, 1110, 1080, 1080)) << "a redraw keeps the view";
    app.OpenClip({true});
    EXPECT_THAT(ImageRect(app), IsRect(0, 840, 1080, 1080)) << "another item does not";
}

TEST(Viewport, TheTransportStripEndsADragAndAPopupAllowsNone) {
    DetailDriver app(Phone);
    app.OpenClip({true, true});
    app.Drag({500, 920}, {500, 680});
    EXPECT_THAT(ImageRect(app), IsRect(0, 780, 1080, 1080));

    for (const char* opener : {"ExportBtn", "MeasSettingsBtn", "TBtn_menu"}) {
        app.OpenClip({true, true});
        app.Tap(opener);
        app.Pinch({300, 1800}, 100, 200);
        EXPECT_THAT(ImageRect(app), IsRect(0, 840, 1080, 1080)) << opener;
    }
}

TEST(Viewport, TheDesktopHasWheelMouseAndButtons) {
    DetailDriver app(Desktop);
    app.Resize(1080, 800);
    app.OpenClip({true});
    app.Tap("ZoomInBtn");
    EXPECT_THAT(ImageRect(app), IsRect(-100, -100, 1000, 1000));
    app.Drag({400, 400}, {450, 380});
    EXPECT_THAT(ImageRect(app), IsRect(-50, -120, 1000, 1000));
    app.Tap("ZoomOutBtn");
    EXPECT_THAT(ImageRect(app), IsRect(40, -16, 800, 800));
    app.Tap("ZoomFitBtn");
    EXPECT_THAT(ImageRect(app), IsRect(0, 0, 800, 800));

    for (const Point over : {Point{200, 100}, Point{900, 400}, app.PointOn("ZoomInBtn")}) {
        app.Canvas().Wheel(over, 25);
        app.Platform.Step();
        const double zoom = std::exp(0.3);
        EXPECT_THAT(ImageRect(app), IsRect(200 - 200 * zoom, 100 - 100 * zoom, 800 * zoom, 800 * zoom));
    }
}

} // namespace
} // namespace quorvane::test
