// The camera's states, and the conversion of the formats that webcams deliver.
#include "platform/camera/CameraTexture.h"

#include "harness/FakeCameras.h"
#include "tests/support/Quadrants.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

namespace quorvane::test {
namespace {

using namespace platform;
using Format = QVideoFrameFormat;

constexpr CameraMode FullHd{1920, 1080, 30};

TEST(CameraTexture, ShowsTheNewestFrameWhilePlayingAndHoldsItWhilePaused) {
    TestPlatform platform;
    FakeCameras cameras;
    FakeCamera& device = cameras.Add({.Scene = NumberedFrame(1)});
    CameraTexture camera(CameraTexture::Devices().at(0).Name, FullHd);
    platform.Step();
    camera.Play();
    EXPECT_TRUE(camera.IsPlaying());
    EXPECT_EQ(std::pair(camera.Width(), camera.Height()), std::pair(16, 16));

    platform.Step();
    EXPECT_EQ(std::pair(camera.Width(), camera.Height()), std::pair(128, 64));
    const Texture first = camera.Frame();
    EXPECT_EQ(NumberOf(first), 1);
    EXPECT_EQ(camera.Frame(), first);

    device.Scene = NumberedFrame(2);
    platform.Step();
    camera.Pause();
    EXPECT_FALSE(camera.IsPlaying() || device.IsActive);
    device.Scene = NumberedFrame(3);
    device.IsActive = true; // As if a frame had been on its way.
    platform.Step();
    EXPECT_EQ(NumberOf(camera.Frame()), 2);

    camera.Play();
    platform.Step();
    EXPECT_EQ(NumberOf(camera.Frame()), 3);
    EXPECT_EQ(NumberOf(first), 1);

    camera.Stop();
    EXPECT_FALSE(device.IsActive);
    EXPECT_EQ(camera.Width(), 16);
}

TEST(CameraTexture, ConvertsTheFormatsOfWebcams) {
    TestPlatform platform;
    FakeCameras cameras;
    FakeCamera& device = cameras.Add({});
    CameraTexture camera(device.Name, FullHd);
    for (const auto format :
         {Format::Format_YUYV, Format::Format_UYVY, Format::Format_NV12, Format::Format_NV21, Format::Format_YUV420P,
          Format::Format_YV12, Format::Format_BGRX8888, Format::Format_Jpeg}) {
        // One size has padded rows and the other has not.
        for (const int width : {200, 320}) {
            device.Scene = Quadrants(width, 120);
            device.Format = format;
            device.FullRangeBt709 = width == 320;
            camera.Play();
            platform.Step();
            EXPECT_EQ(CornersOf(camera.Frame()), "RGBS") << "format " << format << ", width " << width;
            camera.Stop();
        }
    }
    EXPECT_THAT(platform.Errors(), testing::IsEmpty());
}

TEST(CameraTexture, ShowsTheLevelsOfTheRangeThatTheWebcamsFormatsAreOf) {
    // Greys, whose chroma is exact: a mid grey and white, at limited range's 126 and 235 or at full range's own levels,
    // each shown within a level of the scene whether the frame's chroma is planar, interleaved or packed with its luma.
    // A grey camera's frames are of its whole span, whether they say so or not.
    TestPlatform platform;
    FakeCameras cameras;
    FakeCamera& device = cameras.Add({});
    CameraTexture camera(device.Name, FullHd);
    for (const auto format : {Format::Format_YUYV, Format::Format_UYVY, Format::Format_NV12, Format::Format_NV21,
                              Format::Format_YUV420P, Format::Format_YV12, Format::Format_Y8}) {
        for (const bool fullRange : {false, true}) {
            for (const int level : {128, 255}) {
                SCOPED_TRACE(testing::Message()
                             << "format " << format << (fullRange ? ", full range" : "") << ", grey " << level);
                const auto grey = static_cast<std::uint8_t>(level);
                device.Scene = Painted(64, 32, [grey](int, int) { return Pixel{grey, grey, grey, 255}; });
                device.Format = format;
                device.FullRangeBt709 = fullRange;
                camera.Play();
                platform.Step();
                const Pixel middle = PixelFromTop(camera.Frame(), 32, 16);
                for (const int shown : {middle.R, middle.G, middle.B})
                    EXPECT_NEAR(shown, level, 1);
                camera.Stop();
            }
        }
    }
}

TEST(CameraTexture, ReportsTheTurnAndTheMirrorAndLeavesThemToTheCaller) {
    TestPlatform platform;
    FakeCameras cameras;
    CameraTexture camera(
        cameras.Add({.Scene = Quadrants(64, 96), .RotationAngle = 90, .VerticallyMirrored = true}).Name, FullHd);
    camera.Play();
    platform.Step();
    EXPECT_EQ(camera.RotationAngle(), 90);
    EXPECT_TRUE(camera.VerticallyMirrored());
    EXPECT_EQ(camera.Width(), 96);
    EXPECT_EQ(CornersOf(camera.Frame()), "RBGS");
}

TEST(CameraTexture, ADeviceThatTheSystemDoesNotHaveIsLoggedAndNeverPlays) {
    TestPlatform platform;
    CameraTexture camera("unplugged", FullHd);
    camera.Play();
    EXPECT_FALSE(camera.IsPlaying());
    EXPECT_EQ(camera.Frame().Width(), 16);
    EXPECT_THAT(platform.Errors(), testing::ElementsAre("[CameraTexture] No such camera: unplugged"));
}

} // namespace
} // namespace quorvane::test
