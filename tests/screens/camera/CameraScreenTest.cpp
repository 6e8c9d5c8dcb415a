/*
 * Drives the app with fake cameras and checks what the camera screen shows, films and stores. A
 * scene with one red quarter goes in, and the corner where red turns up, in a screenshot or in the
 * stored photo, tells whether the picture was turned or mirrored. Tests set the camera, the
 * permission and the networks' answer first, then open the screen, tap, and let the pending work
 * finish before they look at the entries. Pausing and resuming the frame loop stands for leaving
 * the app and coming back.
 */
#include "harness/FakeCameras.h"
#include "harness/SampleData.h"
#include "harness/TestVideo.h"
#include "platform/image/ImageCodec.h"
#include "tests/screens/support/AppFixture.h"

namespace quorvane::test {
namespace {

using platform::FrameLoop;
using platform::Pixel;
using platform::Texture;
using testing::ElementsAre;
using testing::IsEmpty;
using Screen = AppController::AppScreen;

constexpr Pixel Red{255, 0, 0, 255};
constexpr Pixel Blue{0, 0, 255, 255};

/// Red in its top-left quarter.
Texture Scene(int width = 180, int height = 320) {
    // With a single red quarter each turn and each mirroring puts red in a different place, which
    // a symmetric scene would hide.
    return Painted(width, height, [=](int x, int y) { return x < width / 2 && y < height / 2 ? Red : Blue; });
}

// Looks at one point in the middle of each quarter: in a 180 × 320 picture these are x 45 or 135
// and y 80 or 240. Names of several red quarters are joined without a space and none gives an
// empty string, so neither can equal a single corner's name by accident.
std::string RedCornerOf(const Texture& picture) {
    std::string corners;
    for (const int y : {1, 3}) {
        for (const int x : {1, 3}) {
            // Some distance from pure red is allowed, as the picture may have been scaled or
            // compressed on its way here.
            if (ColorDistance(PixelFromTop(picture, picture.Width() * x / 4, picture.Height() * y / 4), Red) < 30)
                corners += std::string(y == 1 ? "top " : "bottom ") + (x == 1 ? "left" : "right");
        }
    }
    return corners;
}

/// The cameras outlive the app.
struct WithCameras {
    FakeCameras Cameras;
};

// The two steps let the screen open its camera and show what it has to say; the tests look at
// dialogs and the camera's state directly afterwards.
void OpenCamera(AppDriver& app) {
    app.Tap("CatalogCameraBtn");
    app.Platform.Step();
    app.Platform.Step();
}

// Bases are built in the order listed and destroyed in reverse. Listed the other way round, the
// cameras would be gone while the app still ran.
struct CameraTest : WithCameras, InBothModes {};
QUORVANE_IN_BOTH_MODES(CameraTest);

struct PhoneCameraTest : WithCameras, OnPhone {};

TEST_P(CameraTest, WithoutADeviceTheButtonsDoNothing) {
    OpenCamera(App);
    ASSERT_TRUE(App.IsShown("ConfirmOverlay"));
    EXPECT_THAT(DialogTexts(), ElementsAre("No Camera",
                                           "No camera was found. Connect one and open the camera again, or import a "
                                           "photo or video from the catalog instead.",
                                           "OK"));
    App.Tap("ConfirmCard/OK");
    App.Tap("CaptureBtn");
    App.Tap("FlipBtn");
    Screenshot("camera-none");
    EXPECT_FALSE(App.App().IsProcessing());
    // The list is compared as a whole, so a second line from tapping the capture or flip button
    // would fail here too.
    EXPECT_THAT(App.Platform.Errors(), ElementsAre("[CameraSource] No camera device found."));
    App.Tap("CameraBackBtn");
    EXPECT_EQ(App.App().Screen(), Screen::Catalog);
}

TEST_P(CameraTest, ACameraThatFailsIsToldEachTimeTheScreenIsShown) {
    FakeCamera& camera = Cameras.Add({.Scene = Scene(), .Failure = "Device or resource busy"});
    // The second round opens the screen anew with the camera still failing, so a dialog shown just
    // once per start would be caught.
    for (int shown = 0; shown < 2; ++shown) {
        OpenCamera(App);
        ASSERT_TRUE(App.IsShown("ConfirmOverlay"));
        EXPECT_THAT(DialogTexts(), ElementsAre("Camera Failed",
                                               "The camera could not be started. Another program may be using it: "
                                               "close that program, then open the camera again.\n\nThe system said: "
                                               "Device or resource busy",
                                               "OK"));
        Screenshot("camera-failed");
        App.Tap("ConfirmCard/OK");
        // A frame has to run after OK, or a dialog that comes up again would not have had the
        // chance to.
        App.Platform.Step();
        EXPECT_FALSE(App.IsShown("ConfirmOverlay")) << "once";
        App.Tap("CameraBackBtn");
    }
    camera.Failure.clear();
    OpenCamera(App);
    App.Platform.Step();
    EXPECT_FALSE(App.IsShown("ConfirmOverlay"));
    EXPECT_TRUE(App.Get<ui::Image>("CameraDisplay").GetTexture().Width() > 16) << "it films once it is free";
}

TEST_P(CameraTest, ACaptureIsStoredMirroredOnlyOnAPhone) {
    const FakeCamera& camera = Cameras.Add({.IsFrontFacing = true, .Scene = Scene()});
    OpenCamera(App);
    App.Tap("CaptureBtn");
    EXPECT_FALSE(App.IsShown("CancelBtn"));
    App.FinishWork();

    EXPECT_EQ(App.App().Screen(), Screen::Detail);
    EXPECT_FALSE(camera.IsActive);
    ASSERT_EQ(Entries().size(), 1);
    EXPECT_EQ(Entries()[0]->Source, "camera");
    // The scene has red at the top left. A phone stores its front camera as the mirror that the
    // preview showed, so red moves to the right; on the desktop the same front camera's picture is
    // stored as it was filmed.
    EXPECT_EQ(RedCornerOf(FaceCatalog::Instance().LoadOriginal(Entries()[0]->Id).value().Image),
              platform::Device::Current().IsMobile() ? "top right" : "top left");
}

TEST_P(CameraTest, AfterNoFaceOrAFailureThePreviewRunsAgain) {
    const FakeCamera& camera = Cameras.Add({.Scene = Scene()});
    OpenCamera(App);
    Networks->AnswerNoFace();
    App.Tap("CaptureBtn");
    App.FinishWork();
    Screenshot("no-face");
    App.Tap("RetryBtn");
    EXPECT_TRUE(camera.IsActive);

    Networks->Throw("out of order");
    App.Tap("CaptureBtn");
    WaitForDialog();
    EXPECT_THAT(DialogTexts(),
                ElementsAre("Analysis Failed", "The photo could not be analyzed.\n\nout of order", "OK"));
    // The camera rests while the dialog is up, and OK starts it again. Neither failed attempt may
    // leave an entry behind.
    EXPECT_FALSE(camera.IsActive);
    App.Tap("ConfirmCard/OK");
    EXPECT_TRUE(camera.IsActive);
    EXPECT_THAT(Entries(), IsEmpty());
}

TEST_P(CameraTest, ARefusedPermissionIsExplainedAndNotAskedAgain) {
    App.Platform.System.PermissionGranted = false;
    OpenCamera(App);
    App.Platform.System.AnswerPermission(false);
    Screenshot("camera-denied");
    EXPECT_TRUE(App.Get<ui::Text>("Message").Fits());
    EXPECT_EQ(App.IsShown("OpenSettingsBtn"), platform::Device::Current().IsMobile());
    App.Tap("PermBackBtn");

    OpenCamera(App);
    EXPECT_TRUE(App.IsShown("CameraPermissionDenied"));
    // The second opening shows the refusal at once and leaves no request waiting for an answer.
    EXPECT_FALSE(App.Platform.System.PendingPermission);
}

TEST_F(PhoneCameraTest, APermissionGrantedInTheSettingsStartsThePreviewOnReturn) {
    const FakeCamera& camera = Cameras.Add({.Scene = Scene()});
    App.Platform.System.PermissionGranted = false;
    OpenCamera(App);
    App.Platform.System.AnswerPermission(false);
    App.Tap("OpenSettingsBtn");
    EXPECT_EQ(App.Platform.System.TimesSettingsOpened, 1);

    FrameLoop::Current().SetPaused(true);
    // Granted while the app is paused, as a user would do in the settings. No frame is stepped
    // after the return, so resuming itself must notice the grant and start the camera.
    App.Platform.System.PermissionGranted = true;
    FrameLoop::Current().SetPaused(false);
    EXPECT_TRUE(camera.IsActive);
    EXPECT_FALSE(App.IsShown("CameraPermissionDenied"));
}

TEST_F(PhoneCameraTest, AnAnswerThatComesAfterBackDoesNotStartTheCamera) {
    const FakeCamera& camera = Cameras.Add({.Scene = Scene()});
    App.Platform.System.PermissionGranted = false;
    OpenCamera(App);
    App.PressBack();
    // The request is still open when the screen is left, so its answer reaches a screen that is no
    // longer shown.
    App.Platform.System.AnswerPermission(true);
    EXPECT_FALSE(camera.IsActive);
    EXPECT_FALSE(App.IsShown("CaptureBtn"));
}

TEST_F(PhoneCameraTest, ThePreviewIsUprightAndTheFrontCameraIsAMirror) {
    FakeCamera& back = Cameras.Add({.Name = "back", .Scene = Scene()});
    FakeCamera& front = Cameras.Add({.Name = "front", .IsFrontFacing = true, .Scene = Scene()});
    OpenCamera(App);
    // The back camera must come first, as it is the one the screen opens with; the flip at the end
    // of its round brings up the front one, and each flip must close the camera it leaves.
    for (FakeCamera* camera : {&back, &front}) {
        for (const int angle : {0, 90, 180, 270}) {
            for (const bool upsideDown : {false, true}) {
                camera->RotationAngle = angle;
                camera->VerticallyMirrored = upsideDown;
                // Angle and mirroring change while the camera runs, so the preview has to follow
                // them from frame to frame and not read them once on opening.
                App.Platform.Step();
                App.Platform.Step();
                EXPECT_EQ(RedCornerOf(App.Canvas().Screenshot()), camera == &front ? "top right" : "top left")
                    << camera->Name << " at " << angle << (upsideDown ? ", mirrored" : "");
            }
        }
        App.Tap("FlipBtn");
        EXPECT_FALSE(camera->IsOpen);
    }
}

TEST_F(PhoneCameraTest, PinchZoomsThePreviewWithinItsLimits) {
    Cameras.Add({.Scene = Scene(), .RotationAngle = 90});
    App.Resize(1080, 2400);
    OpenCamera(App);
    const auto expectShown = [&](float width, float height) {
        const ui::Rect& shown = App.Get<ui::Image>("CameraDisplay").GetTextureRect();
        EXPECT_FLOAT_EQ(shown.Width, width);
        EXPECT_FLOAT_EQ(shown.Height, height);
        EXPECT_FLOAT_EQ(shown.Centre().Y, 0.5f);
    };
    // The upright scene is 180:320 = 0.5625 and the screen 1080:2400 = 0.45, so 0.45 / 0.5625 =
    // 0.8 of the picture's width fits. As the camera is turned by 90 degrees, that width runs
    // along the texture's height.
    expectShown(1, 0.8f);
    App.Pinch({540, 1200}, 200, 400);
    expectShown(0.5f, 0.4f);
    // Fingers going from 10 to 900 apart ask for 90 times more, but the zoom stops at 8: 1 / 8 =
    // 0.125 and 0.8 / 8 = 0.1. The pinch back stops at the unzoomed view.
    App.Pinch({540, 1200}, 10, 900);
    expectShown(0.125f, 0.1f);
    App.Pinch({540, 1200}, 900, 10);
    expectShown(1, 0.8f);
}

TEST_F(PhoneCameraTest, AResultThatArrivesInTheBackgroundIsDropped) {
    const FakeCamera& camera = Cameras.Add({.Scene = Scene()});
    OpenCamera(App);
    App.Tap("CaptureBtn");
    FrameLoop::Current().SetPaused(true);
    // Frames are still wanted while paused, because the analysis is under way and its end has to
    // be taken in.
    EXPECT_TRUE(FrameLoop::Current().WantsFrames());
    App.FinishWork();
    EXPECT_THAT(Entries(), IsEmpty());
    EXPECT_FALSE(camera.IsActive);

    FrameLoop::Current().SetPaused(false);
    EXPECT_TRUE(camera.IsActive);
    App.Platform.Step(1.1);
    App.Tap("CaptureBtn");
    // Paused and resumed before the work is finished: what counts is whether the app is in front
    // when the result arrives, not whether it was away in between.
    FrameLoop::Current().SetPaused(true);
    FrameLoop::Current().SetPaused(false);
    App.FinishWork();
    EXPECT_EQ(Entries().size(), 1) << "one that arrives after the return is used";
}

TEST(RealCapture, APortraitInFrontOfTheCameraIsMeasured) {
    // Declared before the app, so that it is destroyed after it.
    FakeCameras cameras;
    cameras.Add({.Scene = platform::ImageCodec::LoadPhoto(PortraitPath(), 512), .RotationAngle = 90});
    AppDriver app(platform::PlatformKind::Android, nullptr);
    OpenCamera(app);
    app.Screenshot("phone-camera");
    app.Tap("CaptureBtn");
    app.FinishWork();
    app.Screenshot("phone-captured");
    EXPECT_THAT(app.TextOf("MeasText"), testing::StartsWith("FAI\n  fai: "));
    EXPECT_THAT(app.Platform.Errors(), IsEmpty());
}

} // namespace
} // namespace quorvane::test
