#include "platform/ui/Shade.h"
#include "platform/image/QtImage.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Text.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <QPaintEngine>
#include <QPainter>

namespace quorvane::ui {
namespace {

/// Counts its paints, over a grey that shows where it is.
class CountedPaints : public Image {
public:
    explicit CountedPaints(int& paints) : Image(Grey(0.6f)), _paints(paints) {}

protected:
    void Paint(QPainter& painter, Point size) override {
        ++_paints;
        Image::Paint(painter, size);
    }

private:
    int& _paints;
};

/// A screen of a canvas 500 units wide, painted as the window paints it: only where the canvas changed, onto what it
/// showed before, in a painter whose units are the window's.
struct Screen {
    Canvas Root{"Root", 500};
    QImage Pixels;
    Text* Status = nullptr;
    Text* Caption = nullptr;
    Image* Beneath = nullptr;
    int BeneathPaints = 0;
    /// Each paint covers the whole window, wherever the canvas changed.
    bool PaintsWhole = false;

    /// What the overlay of an import covers: a background, an icon, a text and a grey, and a status line on the colour
    /// in front. Qt draws a scaled picture a level apart here and there when only a part of it is painted, so that a
    /// screen painted in parts differs from one painted whole; a picture would not show which of them the shade draws.
    template <class Cover>
    void Build() {
        Root.Add<Image>("Background", Placement::Fill(), Color{0.1f, 0.2f, 0.4f});
        Root.Add<Icon>("Icon", Placement::Exactly({40, 60, 250, 180}), LoadSprite("photo_camera")).SetClockwiseTurn(8);
        Caption = &Root.Add<Text>("Caption", Placement::Exactly({20, 300, 460, 60}), "Entries of the catalog",
                                  TextStyle{.Size = 30});
        Beneath = &Root.Add<CountedPaints>("Beneath", Placement::Exactly({300, 20, 180, 250}), BeneathPaints);
        auto& cover = Root.Add<Cover>("Cover", Placement::Fill(), Black.WithAlpha(0.75f));
        Status = &cover.template Add<Text>("Status", Placement::AcrossMiddle(5, 60), "",
                                           TextStyle{.Size = 21, .Tint = Grey(0.8f)});
    }

    /// `ratio` window pixels a unit of the painter, as on a screen of that pixel density. The next paint covers the
    /// whole window, as after a resize, whatever the canvas asks for.
    void Resize(int width, int height, double ratio = 1) {
        _wholeNext = true;
        platform::Device::Current().ScreenWidth = width;
        platform::Device::Current().ScreenHeight = height;
        Pixels = QImage(width, height, QImage::Format_RGB32);
        Pixels.setDevicePixelRatio(ratio);
        Pixels.fill(Qt::magenta);
    }

    void PaintChanges() {
        std::optional<Rect> area = Root.ChangedArea();
        if (std::exchange(_wholeNext, false) || (PaintsWhole && area))
            area = Root.CanvasRect();
        if (!area)
            return;
        const double ratio = Pixels.devicePixelRatio();
        const double scale = Root.PixelsPerUnit() / ratio;
        const QRect shown = QRectF(area->X * scale, Pixels.height() / ratio - area->Top() * scale, area->Width * scale,
                                   area->Height * scale)
                                .toAlignedRect();
        // As Qt bounds the paint of a part of a window: in the device's pixels, outside the painter's own clip.
        Pixels.paintEngine()->setSystemClip(QRegion(QRect(shown.topLeft() * ratio, shown.size() * ratio)));
        QPainter painter(&Pixels);
        painter.scale(1 / ratio, 1 / ratio);
        Root.Draw(painter);
        painter.end();
        Pixels.paintEngine()->setSystemClip(QRegion());
    }

private:
    bool _wholeNext = false;
};

struct ShadeTest : testing::TestWithParam<double> {
    test::TestPlatform Platform;
    /// The same screen under a plain colour, which draws all beneath it at every paint, and under a shade; and under
    /// a plain colour painted whole at every paint, which shows what the screen should.
    Screen Plain;
    Screen Shaded;
    Screen Whole;

    ShadeTest() {
        Plain.Build<Image>();
        Shaded.Build<Shade>();
        Whole.Build<Image>();
        Whole.PaintsWhole = true;
        Resize(1000, 800);
    }

    void Resize(int width, int height) {
        for (Screen* screen : {&Plain, &Shaded, &Whole})
            screen->Resize(width, height, GetParam());
    }
    /// Makes the same change to every screen and paints them.
    template <class Change>
    void Each(Change change) {
        for (Screen* screen : {&Plain, &Shaded, &Whole})
            change(*screen);
        for (Screen* screen : {&Plain, &Shaded, &Whole})
            screen->PaintChanges();
    }
    static void SetStatus(Screen& screen, const std::string& status) { screen.Status->SetText(status); }
    [[nodiscard]] int DifferentPixels(const Screen& other) const {
        int count = 0;
        for (int y = 0; y < other.Pixels.height(); ++y)
            for (int x = 0; x < other.Pixels.width(); ++x)
                count += other.Pixels.pixel(x, y) != Shaded.Pixels.pixel(x, y);
        return count;
    }
};

TEST_P(ShadeTest, LooksAsTheColourDrawnOverAllBeneathItAtEveryPaint) {
    Each([](Screen&) {});
    ASSERT_EQ(DifferentPixels(Plain), 0);
    const struct {
        const char* What;
        std::function<void(Screen&)> Change;
    } steps[] = {
        {"a status", [](Screen& screen) { SetStatus(screen, "Frame 1 of 240 (0%)"); }},
        {"another status", [](Screen& screen) { SetStatus(screen, "Frame 117 of 240 (49%) - 2s left"); }},
        {"a change beneath", [](Screen& screen) { screen.Beneath->SetColor(Grey(0.3f)); }},
        {"a status just after it", [](Screen& screen) { SetStatus(screen, "Frame 118 of 240 (49%)"); }},
        {"a status once it is still", [](Screen& screen) { SetStatus(screen, "Frame 119 of 240 (50%)"); }},
        {"a text beneath with a status",
         [](Screen& screen) {
             screen.Caption->SetText("Entries");
             SetStatus(screen, "Frame 119 of 240 (50%) - 1s left");
         }},
        {"a status once the text is still", [](Screen& screen) { SetStatus(screen, "Frame 119 of 240"); }},
        {"a resize",
         [this](Screen& screen) {
             if (&screen == &Plain)
                 Resize(700, 1100);
         }},
        {"a status after the resize", [](Screen& screen) { SetStatus(screen, "Frame 120 of 240 (50%)"); }},
        // The canvas is then just as before, but the screen's pixels are not.
        {"a resize to the same shape",
         [this](Screen& screen) {
             if (&screen == &Plain)
                 Resize(1400, 2200);
         }},
        {"a status after that", [](Screen& screen) { SetStatus(screen, "Frame 120 of 240 (50%) - 1s left"); }},
        {"a change beneath hidden", [](Screen& screen) { screen.Beneath->SetActive(false); }},
        {"a status over less", [](Screen& screen) { SetStatus(screen, "Frame 121 of 240 (50%)"); }},
        {"the shade hidden",
         [](Screen& screen) {
             screen.Root.Find("Cover")->SetActive(false);
             screen.Beneath->SetActive(true);
         }},
        {"the shade shown again",
         [](Screen& screen) {
             screen.Root.Find("Cover")->SetActive(true);
             SetStatus(screen, "Copying video...");
         }},
        {"a status after that", [](Screen& screen) { SetStatus(screen, "Frame 1 of 240 (0%)"); }},
    };
    for (const auto& [what, change] : steps) {
        Each(change);
        EXPECT_EQ(DifferentPixels(Plain), 0) << "after " << what;
        EXPECT_EQ(DifferentPixels(Whole), 0) << "after " << what;
    }
    // Every pixel was painted, and a screenshot paints what the window shows.
    EXPECT_NE(Shaded.Pixels.pixelColor(0, 0), QColor(Qt::magenta));
    EXPECT_EQ(platform::ToQImage(Shaded.Root.Screenshot()), platform::ToQImage(Plain.Root.Screenshot()));
}

TEST_P(ShadeTest, DrawsWhatLiesBeneathItOnlyWhenThatChanged) {
    int frame = 0;
    const auto paintStatuses = [&](int count) {
        for (int status = 0; status < count; ++status) {
            SetStatus(Shaded, "Frame " + std::to_string(++frame));
            Shaded.PaintChanges();
        }
        return std::exchange(Shaded.BeneathPaints, 0);
    };
    // The first paint and the next draw it as they would without the shade, as a short work paints no more; the one
    // after that draws it into the picture, and those that follow draw it no more.
    Shaded.PaintChanges();
    EXPECT_EQ(paintStatuses(1), 2);
    EXPECT_EQ(paintStatuses(1), 1);
    EXPECT_EQ(paintStatuses(5), 0);

    // While it changes from paint to paint, wholly or in part, it is drawn once a paint, and pictured again once it
    // has held still.
    Shaded.Beneath->SetColor(Grey(0.3f));
    Shaded.PaintChanges();
    for (const char* caption : {"one", "two", "three"}) {
        Shaded.Caption->SetText(caption);
        SetStatus(Shaded, caption);
        Shaded.PaintChanges();
    }
    EXPECT_EQ(paintStatuses(5), 4 + 2);
    EXPECT_EQ(paintStatuses(5), 0);

    // A shade that no longer fills the canvas draws as a colour over what is beneath.
    Shaded.Root.Find("Cover")->Place(Placement::Exactly({0, 0, 400, 400}));
    Shaded.PaintChanges();
    EXPECT_EQ(paintStatuses(1), 2);
}

INSTANTIATE_TEST_SUITE_P(, ShadeTest, testing::Values(1.0, 2.0),
                         [](const auto& ratio) { return ratio.index == 0 ? "OnePixelAUnit" : "TwoPixelsAUnit"; });

} // namespace
} // namespace quorvane::ui
