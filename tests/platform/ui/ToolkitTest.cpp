#include "platform/image/QtImage.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Controls.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Text.h"
#include "tests/support/TestPlatform.h"

#include <QKeyEvent>

#include <gmock/gmock.h>

namespace quorvane::ui {
namespace {

using testing::ElementsAre;

constexpr Color Red{1, 0, 0};

/// With a finger on a phone, else with the mouse, on a screen with two pixels a unit.
void TapOnDevice(Canvas& root, Point onCanvas) {
    if (platform::Device::Current().IsMobile()) {
        root.TouchDown(0, onCanvas * 2);
        root.TouchUp(0, onCanvas * 2);
    } else {
        root.MouseDown(onCanvas * 2);
        root.MouseUp(onCanvas * 2);
    }
}

/// A canvas of 500 x 400 units on a screen with two pixels a unit.
struct ToolkitTest : testing::Test {
    test::TestPlatform Platform;
    Canvas Root{"Root", 500};
    std::vector<std::string> Taps;

    ToolkitTest() {
        platform::Device::Current().ScreenWidth = 1000;
        platform::Device::Current().ScreenHeight = 800;
    }

    static Point OnScreen(Point onCanvas) { return onCanvas * 2; }

    Button& AddButton(Node& parent, const std::string& name, const Placement& placement = {}) {
        return parent.Add<Button>(name, placement, Red, [this, name] { Taps.push_back(name); });
    }
    void Click(Point onCanvas) {
        Root.MouseDown(OnScreen(onCanvas));
        Root.MouseUp(OnScreen(onCanvas));
    }
    QColor ColorAt(Point onCanvas) {
        return platform::ToQImage(Root.Screenshot())
            .pixelColor(QPointF(onCanvas.X * 2, 799 - onCanvas.Y * 2).toPoint());
    }
    /// Twenty rows of 100 units, named by their numbers, in a view that fills the canvas.
    ScrollView& AddLongList() {
        auto& view = Root.Add<ScrollView>("View");
        Node& list = view.Add("Viewport").Add("List", Placement::AlongTop(0, 0));
        list.SetLayout(ListLayout{});
        view.SetContent(list);
        for (int row = 0; row < 20; ++row)
            AddButton(list, std::to_string(row)).SetPreferredHeight(100);
        return view;
    }
};

TEST_F(ToolkitTest, PlacesByAnchorsPivotScaleAndTurn) {
    Node& parent = Root.Add("Parent", Placement::Fill({100, 50, 0, 50}));
    const std::pair<Placement, Rect> cases[] = {
        {{}, {100, 50, 400, 300}},
        {Placement::At(TopRight, {-20, -10}, {60, 40}), {420, 300, 60, 40}},
        {Placement::AlongTop(10, 30, 40), {140, 310, 320, 30}},
        {{MiddleLeft, Centre, Centre, {10, 0}, {-20, 110}}, {120, 145, 180, 110}}};
    for (const auto& [placement, expected] : cases)
        EXPECT_EQ(parent.Add("Child", placement).CanvasRect(), expected);

    Node& child = parent.Add("Child", Placement::At(TopLeft, {}, {100, 50}));
    child.SetScale({2, 2});
    EXPECT_EQ(child.CanvasRect(), (Rect{100, 250, 200, 100}));
    child.SetClockwiseTurn(90);
    EXPECT_EQ(child.CanvasRect(), (Rect{0, 150, 100, 200}));
    EXPECT_EQ(child.LocalFromScreen(OnScreen({100, 150})), (Point{100, 50}));
}

TEST_F(ToolkitTest, ListsAndGridsTakeTheirHeightFromTheirActiveChildren) {
    Node& list = Root.Add("List", Placement::AlongTop(0, 0));
    list.SetLayout(ListLayout{.Spacing = 10, .Padding = {20, 5, 30, 5}});
    list.Add("Row").SetPreferredHeight(50);
    list.Add("Hidden").SetActive(false);
    Node& grid = list.Add("Grid");
    grid.SetLayout(GridLayout{.Columns = 2, .CellSize = 40, .Spacing = 2});
    for (const char* name : {"A", "B", "C"})
        grid.Add(name);

    EXPECT_EQ(list.Size(), (Point{500, 5 + 50 + 10 + 82 + 5}));
    EXPECT_EQ(Root.Find("List/Row")->CanvasRect(), (Rect{20, 345, 450, 50}));
    EXPECT_EQ(Root.Find("B")->CanvasRect(), (Rect{62, 295, 40, 40}));
    EXPECT_EQ(Root.Find("C")->CanvasRect(), (Rect{20, 253, 40, 40}));
}

TEST_F(ToolkitTest, ATapGoesToTheNearestHandlerOfWhatIsInFront) {
    Button& backdrop = AddButton(Root, "backdrop");
    auto& card = backdrop.Add<Image>("Card", Placement::Exactly({100, 100, 300, 200}), White);
    card.SetClipsChildren(true);
    AddButton(card, "row", Placement::Exactly({0, 0, 400, 50})).Add<Text>("Label", {}, "Row", TextStyle{});
    AddButton(card, "disabled", Placement::Exactly({0, 50, 300, 50})).SetInteractable(false);

    Click({200, 120});
    Click({200, 170});
    Click({200, 250});
    Click({450, 120});
    EXPECT_THAT(Taps, ElementsAre("row", "backdrop", "backdrop"));

    Taps.clear();
    Root.MouseDown(OnScreen({200, 120}));
    Root.MouseUp(OnScreen({200, 250}));
    Root.TouchDown(0, OnScreen({200, 120}));
    Root.TouchDown(1, OnScreen({300, 120}));
    Root.TouchUp(0, OnScreen({200, 120}));
    Root.TouchUp(1, OnScreen({300, 120}));
    EXPECT_THAT(Taps, ElementsAre()) << "neither a press that slides off nor a pinch is a tap";
}

TEST_F(ToolkitTest, APressKeepsItsReleaseWhenADialogComesUpInFrontOfIt) {
    // The dialog comes up as the press ends the field's editing, over the button that was pressed.
    auto& dialog = Root.Add<Backdrop>("dialog", {}, Red, [this] { Taps.push_back("dialog"); });
    dialog.SetActive(false);
    AddButton(dialog, "answer", Placement::Exactly({0, 0, 500, 100}));
    AddButton(Root, "done", Placement::Exactly({0, 0, 500, 100}));
    Root.Add<InputField>("Field", Placement::Exactly({0, 300, 500, 100}), Red, TextStyle{}, Insets{}, 5,
                         [&](const std::string&) {
                             dialog.MoveToFront();
                             dialog.SetActive(true);
                         });
    Click({250, 350});
    Click({250, 50});
    EXPECT_THAT(Taps, ElementsAre("done"));
    ASSERT_TRUE(dialog.IsShown());

    // Once a frame has shown it, a press that slides off is still no tap, and the dialog answers the next press.
    Platform.Step();
    Root.MouseDown(OnScreen({250, 50}));
    Root.MouseUp(OnScreen({250, 250}));
    Click({250, 50});
    EXPECT_THAT(Taps, ElementsAre("done", "answer"));
}

TEST_F(ToolkitTest, ADialogThatComesUpOfItsOwnDuringAPressEndsIt) {
    // As a notice comes up when the catalog's loads end: the press was made before the user saw it, and its release
    // would act behind it, or, if it has gone again by then, act as if it had never come.
    auto& dialog = Root.Add<Backdrop>("dialog", {}, Red, [this] { Taps.push_back("dialog"); });
    dialog.SetKeyChoices([&] {
        Taps.emplace_back("chose");
        dialog.SetActive(false);
    });
    dialog.SetActive(false);
    Button& behind = AddButton(Root, "behind", Placement::Exactly({0, 0, 500, 100}));
    const struct {
        bool Drawn;
        bool Answered;
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto& [drawn, answered] : cases) {
        SCOPED_TRACE(testing::Message() << (drawn ? "drawn" : "not yet drawn") << (answered ? ", answered" : ""));
        Taps.clear();
        behind.MoveToFront();
        Root.MouseDown(OnScreen({250, 50}));
        dialog.MoveToFront();
        dialog.SetActive(true);
        if (drawn)
            Platform.Step();
        if (answered) {
            QKeyEvent event(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            Root.KeyDown(event);
        }
        Root.MouseUp(OnScreen({250, 50}));
        EXPECT_EQ(Taps, answered ? std::vector<std::string>{"chose"} : std::vector<std::string>{});
        EXPECT_EQ(dialog.IsShown(), !answered);
        dialog.SetActive(false);
    }
}

TEST_F(ToolkitTest, ADialogThatComesUpOfItsOwnDuringADragEndsIt) {
    ScrollView& view = AddLongList();
    auto& dialog = Root.Add<Backdrop>("dialog", {}, Red, [this] { Taps.push_back("dialog"); });
    dialog.SetActive(false);
    Root.MouseDown(OnScreen({10, 50}));
    Root.MouseMove(OnScreen({10, 150}));
    ASSERT_EQ(view.Offset(), 100);
    dialog.SetActive(true);
    Root.MouseMove(OnScreen({10, 250}));
    Root.MouseUp(OnScreen({10, 250}));
    Platform.Step();
    EXPECT_EQ(view.Offset(), 100) << "the list behind it is dragged no further";
    EXPECT_THAT(Taps, ElementsAre());
}

TEST(ToolkitOnEachDeviceTest, ADialogTakesNoPressBeforeAFrameHasShownIt) {
    // As a notice comes up of its own when loads end, under a tap the user aimed at what was there a moment before:
    // until a frame has shown it, a press goes neither to the dialog nor to what lies behind it.
    for (const auto kind : {platform::PlatformKind::Linux, platform::PlatformKind::Android}) {
        SCOPED_TRACE(kind == platform::PlatformKind::Linux ? "desktop" : "phone");
        test::TestPlatform platform(kind);
        platform::Device::Current().ScreenWidth = 1000;
        platform::Device::Current().ScreenHeight = 800;
        Canvas root{"Root", 500};
        std::vector<std::string> taps;
        const auto tap = [&](Point onCanvas) { TapOnDevice(root, onCanvas); };
        root.Add<Button>("behind", {}, Red, [&] { taps.emplace_back("behind"); });
        Backdrop* dialog = nullptr;
        dialog = &root.Add<Backdrop>("dialog", {}, Red, [&] {
            taps.emplace_back("dismissed");
            dialog->SetActive(false);
        });
        // Its answer brings the next question up in the same dialog.
        dialog->Add<Button>("answer", Placement::Exactly({0, 0, 500, 100}), Red, [&] {
            taps.emplace_back("answer");
            dialog->SetActive(false);
            dialog->SetActive(true);
        });
        dialog->SetActive(false);
        platform.Step();

        dialog->SetActive(true);
        tap({250, 300});
        tap({250, 50});
        {
            // A frame that paints nothing, as while a video is analysed, shows it no more than no frame at all.
            const platform::FrameLoop::Unpaced unpaced(platform::FrameLoop::Current());
            platform.Step(0.001);
            tap({250, 50});
        }
        platform.Step();
        tap({250, 50});
        tap({250, 50});
        platform.Step();
        tap({250, 300});
        platform.Step();
        tap({250, 300});
        EXPECT_THAT(taps, ElementsAre("answer", "dismissed", "behind"));
    }
}

TEST(ToolkitOnEachDeviceTest, ADialogThatHasGoneTakesPressesAndTheWheelTillAFrameHasShownItGone) {
    // The screen shows a dialog until a frame that paints has drawn it gone: a press or the wheel where it is still
    // shown goes neither to it nor to what lies behind it, which the user cannot see. Nor does the wheel scroll a
    // list in a dialog that no frame has shown yet.
    enum class Act { Frame, FrameThatPaintsNothing, TapOk, TapBackdrop, Wheel };
    using enum Act;
    const struct {
        const char* Name;
        bool LeadsToNotice;
        std::vector<Act> Acts;
        std::vector<std::string> Taps;
        float BehindOffset;
        float DialogOffset;
    } cases[] = {
        {"a double click on its OK",
         false,
         {Frame, TapOk, TapOk, FrameThatPaintsNothing, TapOk, Frame, TapOk},
         {"ok", "behind"},
         0,
         0},
        {"a second tap on its backdrop",
         false,
         {Frame, TapBackdrop, TapBackdrop, Frame, TapBackdrop},
         {"dismissed", "behind"},
         0,
         0},
        {"a question that leads to a notice",
         true,
         {Frame, TapOk, TapOk, Frame, TapOk, TapOk, Frame, TapOk},
         {"ok", "noticed", "behind"},
         0,
         0},
        {"the wheel where it has gone", false, {Frame, TapOk, Wheel, Frame, Wheel}, {"ok"}, 40, 0},
        {"the wheel over it before a frame has shown it", false, {Wheel, Frame, Wheel}, {}, 0, 40},
    };
    for (const auto kind : {platform::PlatformKind::Linux, platform::PlatformKind::Android}) {
        for (const auto& [name, leadsToNotice, acts, expectedTaps, behindOffset, dialogOffset] : cases) {
            SCOPED_TRACE(testing::Message()
                         << (kind == platform::PlatformKind::Linux ? "desktop: " : "phone: ") << name);
            test::TestPlatform platform(kind);
            platform::Device::Current().ScreenWidth = 1000;
            platform::Device::Current().ScreenHeight = 800;
            Canvas root{"Root", 500};
            std::vector<std::string> taps;
            // A long list of rows of 100 units that fills the view, by a name that each row's tap records.
            const auto addList = [&](Node& parent, const std::string& row, const Placement& placement) -> ScrollView& {
                auto& view = parent.Add<ScrollView>("View", placement);
                view.SetContent(view.Add("Viewport").Add("List", Placement::AlongTop(0, 0)));
                Node& list = *view.Find("List");
                list.SetLayout(ListLayout{});
                for (int index = 0; index < 20; ++index)
                    list.Add<Button>(row, {}, Red, [&taps, row] { taps.push_back(row); }).SetPreferredHeight(100);
                return view;
            };
            ScrollView& behind = addList(root, "behind", {});
            Backdrop* question = nullptr;
            question = &root.Add<Backdrop>("question", {}, Red, [&] {
                taps.emplace_back("dismissed");
                question->SetActive(false);
            });
            ScrollView& questionList = addList(*question, "in the question", Placement::Exactly({0, 100, 250, 300}));
            auto& notice = root.Add<Backdrop>("notice", {}, Red, [] {});
            notice.SetActive(false);
            notice.Add<Button>("OK", Placement::Exactly({0, 0, 500, 100}), Red, [&] {
                taps.emplace_back("noticed");
                notice.SetActive(false);
            });
            question->Add<Button>("OK", Placement::Exactly({0, 0, 500, 100}), Red, [&, notifies = leadsToNotice] {
                taps.emplace_back("ok");
                question->SetActive(false);
                if (notifies) {
                    notice.MoveToFront();
                    notice.SetActive(true);
                }
            });
            const auto tap = [&](Point onCanvas) { TapOnDevice(root, onCanvas); };
            for (const Act act : acts) {
                switch (act) {
                case Frame:
                    platform.Step();
                    break;
                case FrameThatPaintsNothing: {
                    const platform::FrameLoop::Unpaced unpaced(platform::FrameLoop::Current());
                    platform.Step(0.001);
                    break;
                }
                case TapOk:
                    tap({250, 50});
                    break;
                case TapBackdrop:
                    tap({375, 250});
                    break;
                case Wheel:
                    root.Wheel(Point{125, 250} * 2, -1);
                    break;
                }
            }
            EXPECT_EQ(taps, expectedTaps);
            EXPECT_EQ(behind.Offset(), behindOffset);
            EXPECT_EQ(questionList.Offset(), dialogOffset);
        }
    }
}

TEST_F(ToolkitTest, AKeyThatAnswersADialogDuringAPressInItLeavesTheReleaseNothingToAnswer) {
    // Each answer brings the next message up in the same dialog, which the release of a press made for the one before
    // would answer unseen.
    Backdrop* shown = nullptr;
    const auto next = [&](const char* answer) {
        Taps.emplace_back(answer);
        shown->SetActive(false);
        shown->SetActive(true);
    };
    auto& dialog = Root.Add<Backdrop>("dialog", {}, Red, [&] { next("dismissed"); });
    shown = &dialog;
    dialog.SetKeyChoices([&] { next("chose"); });
    AddButton(dialog, "answer", Placement::Exactly({0, 0, 500, 100}));
    const struct {
        Qt::Key Key;
        Point Pressed;
        const char* Answer;
    } cases[] = {{Qt::Key_Return, {250, 50}, "chose"},
                 {Qt::Key_Enter, {250, 300}, "chose"},
                 {Qt::Key_Escape, {250, 50}, "dismissed"},
                 {Qt::Key_Escape, {250, 300}, "dismissed"}};
    for (const auto& [key, pressed, answer] : cases) {
        Taps.clear();
        Platform.Step();
        Root.MouseDown(OnScreen(pressed));
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        Root.KeyDown(event);
        Root.MouseUp(OnScreen(pressed));
        EXPECT_THAT(Taps, ElementsAre(answer)) << "key " << key << " at " << pressed.Y;
    }
    // A press after the key, once a frame has shown the next message, is answered as ever.
    Taps.clear();
    Platform.Step();
    Click({250, 50});
    EXPECT_THAT(Taps, ElementsAre("answer"));
}

TEST_F(ToolkitTest, ReturnAndEscapeGoToTheDialogInFrontOfAllElse) {
    const auto press = [&](Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        Root.KeyDown(event);
    };
    const auto addDialog = [&](Node& parent, const std::string& name) -> Backdrop& {
        auto& dialog = parent.Add<Backdrop>(name, {}, Red, [this, name] { Taps.push_back(name + " dismissed"); });
        dialog.SetKeyChoices([this, name] { Taps.push_back(name + " chose"); });
        return dialog;
    };
    Node& screen = Root.Add("Screen");
    Backdrop& menu = addDialog(screen, "menu");
    screen.Add("Bar");
    Backdrop& question = addDialog(Root, "question");
    question.SetActive(false);

    press(Qt::Key_Escape);
    EXPECT_THAT(Taps, ElementsAre()) << "the screen's bar lies in front of its menu";
    menu.MoveToFront();
    press(Qt::Key_Escape);
    press(Qt::Key_Return);
    question.SetActive(true);
    press(Qt::Key_Enter);
    question.SetKeyChoices({}, [this] { Taps.emplace_back("question cancelled"); });
    press(Qt::Key_Escape);
    EXPECT_THAT(Taps, ElementsAre("menu dismissed", "menu chose", "question chose", "question cancelled"));
}

TEST_F(ToolkitTest, AHandlerMayDestroyItsOwnControlOrThrow) {
    Node& rows = Root.Add("Rows");
    rows.Add("Row").Add<Toggle>("Toggle", {}, false, [&](bool on) {
        rows.DestroyChildren();
        throw std::runtime_error(on ? "on" : "off");
    });
    Click({10, 10});
    EXPECT_EQ(Root.Find("Toggle"), nullptr);
    EXPECT_THAT(Platform.Errors(), ElementsAre(testing::EndsWith(": on")));
}

TEST_F(ToolkitTest, ScrollsByWheelAndDragWithinItsEnds) {
    ScrollView& view = AddLongList();
    Root.Wheel(OnScreen({10, 10}), 1);
    EXPECT_EQ(view.Offset(), 0);
    Root.Wheel(OnScreen({10, 10}), -5);
    EXPECT_EQ(view.Offset(), 200);
    Click({10, 390});

    Root.MouseDown(OnScreen({10, 50}));
    Root.MouseMove(OnScreen({10, 150}));
    Root.MouseUp(OnScreen({10, 150}));
    EXPECT_EQ(view.Offset(), 300);
    EXPECT_THAT(Taps, ElementsAre("2")) << "the row that was dragged is not tapped";

    Root.Wheel(OnScreen({10, 10}), -1000);
    EXPECT_EQ(Root.Find("19")->CanvasRect().Y, 0);
}

TEST_F(ToolkitTest, AFlickGlidesOnUntilItIsCaught) {
    ScrollView& view = AddLongList();
    Root.TouchDown(0, OnScreen({10, 10}));
    for (int frame = 1; frame <= 5; ++frame) {
        Root.TouchMove(0, OnScreen({10, 10 + 20.0f * static_cast<float>(frame)}));
        Platform.Step();
    }
    Root.TouchUp(0, OnScreen({10, 110}));
    Platform.Step(0.1);
    const float glided = view.Offset();
    EXPECT_GT(glided, 150);

    Click({10, 10});
    Platform.Step(0.1);
    EXPECT_EQ(view.Offset(), glided);
    EXPECT_THAT(Taps, ElementsAre());
}

TEST_F(ToolkitTest, ASliderReportsOnlyTheUsersChanges) {
    std::vector<int> reported;
    auto& slider = Root.Add<Slider>("Slider", {}, [&](int value) { reported.push_back(value); });
    Node& track = slider.Add("Track", Placement::Fill({50, 0, 50, 0}));
    Node& handle = track.Add("Handle", {.Size = {40, 0}});
    slider.SetParts(track.Add("Fill"), handle);
    slider.SetRange(10, 50);
    slider.SetValue(20);
    EXPECT_EQ(handle.CanvasRect().Centre().X, 150);

    Click({165, 10});
    Root.MouseDown(OnScreen({250, 10}));
    Root.MouseMove(OnScreen({900, 900}));
    EXPECT_THAT(reported, ElementsAre(30, 50)) << "taking the handle off its middle does not move it";
}

TEST_F(ToolkitTest, TextWrapsAndShrinksToFit) {
    const std::string words = "one two three four five six seven eight nine ten";
    const Placement box = Placement::Exactly({0, 0, 200, 80});
    EXPECT_TRUE(Root.Add<Text>("Small", box, words, TextStyle{.Size = 16}).Fits());
    EXPECT_FALSE(Root.Add<Text>("Large", box, words, TextStyle{.Size = 40}).Fits());
    EXPECT_TRUE(Root.Add<Text>("BestFit", box, words, TextStyle{.Size = 40, .BestFitMinSize = 16}).Fits());
}

TEST_F(ToolkitTest, DrawsATextureUprightReversedOrInPart) {
    // Red in the top-left quarter; large enough to be reduced for the screen.
    QImage picture(2000, 2000, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    for (int y = 0; y < 1000; ++y)
        std::fill_n(reinterpret_cast<QRgb*>(picture.scanLine(y)), 1000, qRgb(255, 0, 0));
    auto& image = Root.Add<Image>("Image", {}, Black);
    image.SetTexture(platform::FromQImage(picture));

    const struct {
        Rect Shown;
        Point Red;
        Point Blue;
    } cases[] = {{{0, 0, 1, 1}, {100, 300}, {100, 100}},
                 {{1, 0, -1, 1}, {400, 300}, {100, 300}},
                 {{0, 1, 1, -1}, {100, 100}, {100, 300}},
                 {{0.1f, 0.6f, 0.5f, 0.3f}, {350, 20}, {450, 380}}};
    for (const auto& [shown, red, blue] : cases) {
        image.SetTextureRect(shown);
        EXPECT_EQ(ColorAt(red), QColor(Qt::red));
        EXPECT_EQ(ColorAt(blue), QColor(Qt::blue));
    }
}

TEST_F(ToolkitTest, OnlyWhatVisiblyChangedNeedsPaint) {
    auto& shown = Root.Add<Image>("Shown", {}, Red);
    auto& hidden = Root.Add<Image>("Hidden", {}, Red);
    hidden.SetActive(false);
    auto& text = Root.Add<Text>("Text", Placement::Exactly({100, 200, 300, 40}), "one", TextStyle{.Size = 10});
    EXPECT_EQ(ColorAt({1, 1}), QColor(Qt::red));

    shown.SetColor(Red);
    hidden.SetColor(White);
    Root.MouseMove({5, 5});
    Platform.Step();
    EXPECT_FALSE(Root.ChangedArea());

    // A screenshot paints all and clears what was changed. Each change of text asks for no more than the pixels
    // that it changes: those of the old words and the new.
    QImage painted = platform::ToQImage(Root.Screenshot());
    const auto paintedAfter = [&](auto change) {
        change();
        const std::optional<Rect> area = Root.ChangedArea();
        const QImage before = std::exchange(painted, platform::ToQImage(Root.Screenshot()));
        if (!area)
            return painted == before;
        for (int y = 0; y < painted.height(); ++y)
            for (int x = 0; x < painted.width(); ++x)
                if (painted.pixel(x, y) != before.pixel(x, y) &&
                    !area->Contains({(x + 0.5f) / 2, (painted.height() - y - 0.5f) / 2}))
                    return false;
        return true;
    };
    const auto width = [&] { return Root.ChangedArea().value_or(Rect{}).Width; };
    EXPECT_TRUE(paintedAfter([&] {
        text.SetText("two");
        EXPECT_LT(width(), 40);
    }));
    // Told again before a paint, as a progress line is while the screen is painted only now and then.
    EXPECT_TRUE(paintedAfter([&] {
        text.SetText("three");
        text.SetText("a line of many more words");
        EXPECT_GT(width(), 100);
        EXPECT_LT(width(), 300);
    }));
    auto& below = Root.Add<Text>("Below", Placement::Exactly({50, 100, 100, 20}), "a", TextStyle{.Size = 10});
    painted = platform::ToQImage(Root.Screenshot());
    EXPECT_TRUE(paintedAfter([&] {
        text.SetText("four");
        below.SetText("b");
        // Both, and what lies between them.
        EXPECT_TRUE(Root.ChangedArea()->Contains({150, 160}));
    }));
    // A text that came and went between two paints was never drawn, and asks for nothing.
    EXPECT_TRUE(paintedAfter([&] {
        text.SetText("a line of many more words");
        text.SetText("five");
        EXPECT_LT(width(), 40);
    }));
    // A line of progress asks only for the glyphs that are not where they were, as long as the rest stays in place.
    const struct {
        const char* Text;
        float Least;
        float Most;
    } progress[] = {{"Frame 117 of 240 (49%)", 80, 300},
                    {"Frame 118 of 240 (49%)", 0, 20},
                    {"Frame 118 of 240 (50%)", 0, 30},
                    {"Frame 119 of 240 (50%)", 0, 20},
                    {"Frame 1,119 of 2,400 (50%)", 100, 300}};
    for (const auto& step : progress) {
        EXPECT_TRUE(paintedAfter([&] {
            text.SetText(step.Text);
            EXPECT_GE(width(), step.Least) << step.Text;
            EXPECT_LT(width(), step.Most) << step.Text;
        })) << step.Text;
    }
    // A text told while a layout is due is painted whole, and the next line of progress is found against that, not
    // against the line before it, which it repeats.
    EXPECT_TRUE(paintedAfter([&] {
        shown.SetColor(Grey(0.2f));
        text.SetText("Frame 500 of 240 (50%)");
    }));
    EXPECT_TRUE(paintedAfter([&] { text.SetText("Frame 1,119 of 2,400 (50%)"); }));
    EXPECT_TRUE(paintedAfter([&] { text.SetText(""); }));
    shown.SetActive(false);
    EXPECT_EQ(Root.ChangedArea(), Root.CanvasRect());
}

TEST_F(ToolkitTest, EveryIconOfTheAppExists) {
    for (const char* name : {"analytics",
                             "arrow_back",
                             "autorenew",
                             "content_cut",
                             "crop_free",
                             "delete",
                             "flip_camera",
                             "menu",
                             "pause",
                             "photo_camera",
                             "photo_library",
                             "play_arrow",
                             "radio_button_unchecked",
                             "settings_backup_restore",
                             "share",
                             "skip_next",
                             "skip_previous",
                             "videocam",
                             "zoom_in",
                             "zoom_out"})
        EXPECT_TRUE(LoadSprite(name)) << name;
    EXPECT_FALSE(LoadSprite("no_such_icon"));
}

} // namespace
} // namespace quorvane::ui
