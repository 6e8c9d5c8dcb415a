/*
 * Plays the user for tests: it finds nodes by path, turns their place into screen pixels, sends
 * mouse, finger or key events to the canvas and runs frames so that the app reacts. Tap, Drag,
 * Pinch, Type and PressKey end with a frame, so a test can check the outcome right away; the
 * Pointer methods run none. Screen size and density live in the shared Device, which has to be set
 * before the frame that is to use it.
 */
#include "tests/screens/support/AppDriver.h"

#include "platform/files/Files.h"
#include "platform/image/ImageCodec.h"
#include "platform/ui/Image.h"

#include <QKeyEvent>

#include <cstdlib>

namespace quorvane::test {

using platform::Device;
using ui::Point;

namespace {

// Resets the safe area to the whole screen, so a test that wants a smaller one sets it afterwards.
// Nothing is laid out until the next frame.
void SetScreen(int width, int height) {
    Device& device = Device::Current();
    device.ScreenWidth = width;
    device.ScreenHeight = height;
    device.SafeArea = {0, 0, static_cast<float>(width), static_cast<float>(height)};
}

} // namespace

// Screen and density are set before Start, whose first frame already uses them.
AppDriver::AppDriver(platform::PlatformKind kind, std::shared_ptr<IQuorvaneInference> inference)
    : Platform(kind), _inference(std::move(inference)) {
    const bool phone = Device::Current().IsMobile();
    SetScreen(phone ? 1080 : 1280, phone ? 1920 : 800);
    Device::Current().Dpi = phone ? 420 : 96;
    Start();
}

void AppDriver::Start() {
    // The driver keeps its own pointer to the inference, so the app made after a restart gets the
    // same one.
    _app = _inference ? std::make_unique<AppController>(_inference) : AppController::AutoInit();
    Platform.Step();
}

void AppDriver::Restart() {
    // Destroyed first, since assigning in Start would build the new controller while the old one
    // still lived.
    _app.reset();
    Platform.Restart();
    Start();
}

void AppDriver::Resize(int width, int height) {
    SetScreen(width, height);
    Platform.Step();
}

// False for a path that matches no node as well as for a hidden node, so a mistyped path also
// passes an EXPECT_FALSE.
bool AppDriver::IsShown(std::string_view path) {
    const ui::Node* node = Canvas().Find(path);
    return node && node->IsShown();
}

Point AppDriver::PointOn(std::string_view path, Point fraction) {
    return Get(path).CanvasRect().At(fraction) * Canvas().PixelsPerUnit();
}

// Works from the innermost view outwards and measures the node anew each time, as the scroll
// before has moved it. A node 300 units off the middle gives 300 / UnitsPerWheelStep steps, a
// scroll of 300 units.
void AppDriver::ScrollIntoView(ui::Node& node) {
    for (ui::Node* above = node.Parent(); above; above = above->Parent()) {
        if (auto* view = dynamic_cast<ui::ScrollView*>(above)) {
            const Point middle = view->CanvasRect().Centre();
            const float offMiddle = node.CanvasRect().Centre().Y - middle.Y;
            view->OnWheel(offMiddle / ui::ScrollView::UnitsPerWheelStep);
        }
    }
}

void AppDriver::PointerDown(Point screen) {
    if (Device::Current().IsMobile())
        Canvas().TouchDown(0, screen);
    else
        Canvas().MouseDown(screen);
}

void AppDriver::PointerMove(Point screen) {
    if (Device::Current().IsMobile())
        Canvas().TouchMove(0, screen);
    else
        Canvas().MouseMove(screen);
}

void AppDriver::PointerUp(Point screen) {
    if (Device::Current().IsMobile())
        Canvas().TouchUp(0, screen);
    else
        Canvas().MouseUp(screen);
}

void AppDriver::Tap(std::string_view path, Point fraction) {
    TapAt(PointToTap(path, fraction));
}

void AppDriver::DoubleTap(std::string_view path, Point fraction) {
    DoubleTapAt(PointToTap(path, fraction));
}

// The point is worked out last, because scrolling and the extra frame can both move the node.
Point AppDriver::PointToTap(std::string_view path, Point fraction) {
    if (!Get(path).IsShown())
        throw std::runtime_error("Not shown: " + std::string(path));
    ScrollIntoView(Get(path));
    // The user sees a dialog before tapping it, and it takes no press before a frame has shown it.
    for (const ui::Node* node = &Get(path); node; node = node->Parent()) {
        if (dynamic_cast<const ui::Backdrop*>(node)) {
            Platform.Step();
            break;
        }
    }
    return PointOn(path, fraction);
}

void AppDriver::TapAt(Point screen) {
    PointerDown(screen);
    PointerUp(screen);
    Platform.Step();
}

// No frame runs between the two taps, so no frame time passes between them.
void AppDriver::DoubleTapAt(Point screen) {
    PointerDown(screen);
    PointerUp(screen);
    TapAt(screen);
}

void AppDriver::Drag(Point from, Point to) {
    constexpr int Moves = 4;
    constexpr double RestSeconds = 0.1;
    PointerDown(from);
    Platform.Step();
    for (int move = 1; move <= Moves; ++move) {
        // Without the cast, whole-number division would give 0 for the first three moves. From x =
        // 400 to 450 the stops are 412.5, 425, 437.5 and 450.
        PointerMove(from + (to - from) * (static_cast<float>(move) / Moves));
        Platform.Step();
    }
    // Rests at the end point, so that the pointer is lifted from a standstill.
    Platform.Step(RestSeconds);
    PointerUp(to);
    Platform.Step();
}

// Each finger is half the distance from the middle: 100 to 200 moves them from 50 to 100 on either
// side, twice as far apart. It sends touches whatever the device.
void AppDriver::Pinch(Point middle, float fromDistance, float toDistance) {
    const Point from{fromDistance / 2, 0};
    const Point to{toDistance / 2, 0};
    Canvas().TouchDown(0, middle - from);
    Canvas().TouchDown(1, middle + from);
    Platform.Step();
    Canvas().TouchMove(0, middle - to);
    Canvas().TouchMove(1, middle + to);
    Platform.Step();
    Canvas().TouchUp(0, middle - to);
    Canvas().TouchUp(1, middle + to);
    Platform.Step();
}

// Sends one key press per byte, so the text has to be plain ASCII.
void AppDriver::Type(std::string_view text) {
    for (const char character : text) {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(character));
        Canvas().KeyDown(key);
    }
    Platform.Step();
}

void AppDriver::PressKey(Qt::Key key) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
    Canvas().KeyDown(event);
    Platform.Step();
}

void AppDriver::FinishWork() {
    Platform.StepUntil([this] { return !App().IsProcessing(); });
}

// Returns with the import still under way, for tests that act during the work; Import waits for
// its end.
void AppDriver::BeginImport(const std::filesystem::path& file) {
    Tap("CatalogImportBtn");
    Platform.System.AnswerPick(file);
}

void AppDriver::Import(const std::filesystem::path& file) {
    BeginImport(file);
    FinishWork();
}

std::filesystem::path AppDriver::WritePhoto(const platform::Texture& photo, const std::string& name) {
    platform::Files::Write(Platform.Dir() / name, platform::ImageCodec::EncodePng(photo));
    return Platform.Dir() / name;
}

void AppDriver::Screenshot(const std::string& name) {
    // Does nothing unless the variable names a folder. The picture is written through
    // platform::Files, so injected faults reach it too.
    if (const char* folder = std::getenv("QUORVANE_SCREENSHOTS")) {
        platform::Files::Write(std::filesystem::path(folder) / (name + ".png"),
                               platform::ImageCodec::EncodePng(Canvas().Screenshot()));
    }
}

} // namespace quorvane::test
