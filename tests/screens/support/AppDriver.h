// Runs the whole app on a test platform and works it as a user would: by taps at coordinates.
#pragma once

#include "screens/shell/AppController.h"
#include "tests/support/TestPlatform.h"

#include <stdexcept>

namespace quorvane::test {

/// Objects are named by paths as ui::Node::Find takes them. Every action ends with one frame.
class AppDriver {
public:
    /// Starts the app on `inference`, or on the real networks when that is null. A phone's screen is 1080 x 1920, the
    /// desktop's 1280 x 800 at 96 dpi.
    AppDriver(platform::PlatformKind kind, std::shared_ptr<IQuorvaneInference> inference);

    /// Quits the app and starts it again over the same folders.
    void Restart();
    /// From the next start on, the app loads its own networks from the resources folder, as the program does.
    void UseOwnNetworks() { _inference.reset(); }
    /// In pixels; the safe area becomes the whole screen.
    void Resize(int width, int height);

    [[nodiscard]] AppController& App() { return *_app; }
    [[nodiscard]] ui::Canvas& Canvas() { return _app->Canvas(); }

    /// Throws when there is no such object of that type.
    template <class T = ui::Node>
    T& Get(std::string_view path) {
        if (auto* found = dynamic_cast<T*>(Canvas().Find(path)))
            return *found;
        throw std::runtime_error("No such object: " + std::string(path));
    }
    [[nodiscard]] bool IsShown(std::string_view path);
    [[nodiscard]] std::string TextOf(std::string_view path) { return Get<ui::Text>(path).GetText(); }
    /// The screen point at these fractions of an object's rectangle.
    [[nodiscard]] ui::Point PointOn(std::string_view path, ui::Point fraction = ui::Centre);

    /// With a finger on a phone, else with the mouse. Scrolls a row into view first. Throws when the object is not
    /// shown; whatever covers it gets the tap.
    void Tap(std::string_view path, ui::Point fraction = ui::Centre);
    void TapAt(ui::Point screen);
    // As Tap and TapAt, tapping twice within one frame, as a quick double click or double tap does: the second tap
    // comes before the screen has shown what the first one did.
    void DoubleTap(std::string_view path, ui::Point fraction = ui::Centre);
    void DoubleTapAt(ui::Point screen);
    /// Over several frames, resting before it lets go.
    void Drag(ui::Point from, ui::Point to);
    /// Two fingers, side by side about `middle`, whose distance changes.
    void Pinch(ui::Point middle, float fromDistance, float toDistance);
    void Type(std::string_view text);
    void PressKey(Qt::Key key);
    void PressBack() { PressKey(Qt::Key_Escape); }

    /// Runs frames until the processing overlay is gone.
    void FinishWork();
    /// Taps the catalog's import button and picks `file`.
    void BeginImport(const std::filesystem::path& file);
    void Import(const std::filesystem::path& file);

    /// Writes a picture into the test's folder as PNG.
    std::filesystem::path WritePhoto(const platform::Texture& photo, const std::string& name = "photo.png");
    /// Saves what is on screen as `name`.png, if QUORVANE_SCREENSHOTS names a folder for that.
    void Screenshot(const std::string& name);

    TestPlatform Platform;

private:
    void Start();
    /// Where Tap taps, once the object is in view and shown as it is.
    [[nodiscard]] ui::Point PointToTap(std::string_view path, ui::Point fraction);
    void ScrollIntoView(ui::Node& node);
    void PointerDown(ui::Point screen);
    void PointerMove(ui::Point screen);
    void PointerUp(ui::Point screen);

    std::shared_ptr<IQuorvaneInference> _inference;
    std::unique_ptr<AppController> _app;
};

} // namespace quorvane::test
