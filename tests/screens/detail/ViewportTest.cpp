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

TEST(Viewport, ADialogInFrontTakesTheDragsAndPinchesFromThePictureBehindIt) {
    // A gesture that begins while a dialog is in front, or where the screen does not yet show the dialogs as they
    // are, moves nothing behind it, not even once the dialog has gone; one that a dialog comes up in front of moves
    // the picture no further.
    enum class Act {
        Frame,
        AskQuestion,
        ShowAbout,
        HideAbout,
        Press,
        MoveHalfway,
        MoveAllTheWay,
        MoveBack,
        Lift,
        Mark
    };
    using enum Act;
    const struct {
        const char* Name;
        std::vector<Act> Acts;
        /// Whether the picture ends elsewhere than at the mark, or else where it was opened.
        bool Moves;
    } cases[] = {
        {"with no dialog", {Press, Frame, MoveHalfway, Frame, MoveAllTheWay, Frame, Lift, Frame}, true},
        {"on a question", {AskQuestion, Frame, Press, Frame, MoveHalfway, Frame, MoveAllTheWay, Frame, Lift, Frame}},
        {"on a question not drawn yet", {AskQuestion, Press, Frame, MoveHalfway, Frame, MoveAllTheWay, Frame, Lift}},
        {"on the about page, going on once it has gone",
         {ShowAbout, Frame, Press, Frame, MoveHalfway, Frame, HideAbout, Frame, MoveAllTheWay, Frame, Lift, Frame}},
        {"where the about page has just gone",
         {ShowAbout, Frame, HideAbout, Press, Frame, MoveHalfway, Frame, MoveAllTheWay, Frame, Lift, Frame}},
        {"on the picture as the about page comes up",
         {Press, Frame, MoveHalfway, Frame, Mark, ShowAbout, Frame, MoveAllTheWay, Frame, HideAbout, Frame, MoveBack,
          Frame, Lift, Frame}},
    };
    // Within the viewport of each device, each pointer from its start to its end.
    const struct {
        const char* Name;
        platform::PlatformKind Kind;
        std::vector<std::pair<Point, Point>> Pointers;
    } gestures[] = {
        {"a mouse drag", Desktop, {{{400, 400}, {450, 380}}}},
        {"a finger drag", Phone, {{{500, 900}, {600, 700}}}},
        {"a pinch", Phone, {{{250, 1140}, {150, 1140}}, {{350, 1140}, {450, 1140}}}},
    };
    for (const auto& gesture : gestures) {
        for (const auto& [name, acts, moves] : cases) {
            SCOPED_TRACE(testing::Message() << gesture.Name << " " << name);
            DetailDriver app(gesture.Kind);
            if (gesture.Kind == Desktop)
                app.Resize(1080, 800);
            app.OpenClip({true});
            ui::Rect mark = ImageRect(app);
            // Each pointer at this fraction of its way, told by the mouse's or else by a finger's event.
            const auto tell = [&](void (ui::Canvas::*mouse)(Point), void (ui::Canvas::*finger)(int, Point),
                                  float fraction) {
                for (int id = 0; id < static_cast<int>(gesture.Pointers.size()); ++id) {
                    const auto& [from, to] = gesture.Pointers[id];
                    const Point at = from + (to - from) * fraction;
                    gesture.Kind == Desktop ? (app.Canvas().*mouse)(at) : (app.Canvas().*finger)(id, at);
                }
            };
            const std::map<Act, std::function<void()>> doing = {
                {Frame, [&] { app.Platform.Step(); }},
                {AskQuestion, [&] { (void)app.App().ShowDialogAsync("Title", "Message", "Yes", "No"); }},
                {ShowAbout, [&] { app.App().ShowAbout(); }},
                {HideAbout, [&] { app.App().HideAbout(); }},
                {Press, [&] { tell(&ui::Canvas::MouseDown, &ui::Canvas::TouchDown, 0); }},
                {MoveHalfway, [&] { tell(&ui::Canvas::MouseMove, &ui::Canvas::TouchMove, 0.5f); }},
                {MoveAllTheWay, [&] { tell(&ui::Canvas::MouseMove, &ui::Canvas::TouchMove, 1); }},
                {MoveBack, [&] { tell(&ui::Canvas::MouseMove, &ui::Canvas::TouchMove, 0); }},
                {Lift, [&] { tell(&ui::Canvas::MouseUp, &ui::Canvas::TouchUp, 1); }},
                {Mark, [&] { mark = ImageRect(app); }}};
            for (const Act act : acts)
                doing.at(act)();
            EXPECT_EQ(ImageRect(app) != mark, moves);
        }
    }
}

} // namespace
} // namespace quorvane::test
