// Stand-in cameras that film a given picture. Their frames go through the real conversion.
#pragma once

#include "platform/camera/CameraService.h"

#include <list>

namespace quorvane::test {

struct FakeCamera {
    std::string Name = "camera";
    bool IsFrontFacing = false;
    /// What it films, upright and of even size; it may be changed at any time. Without one no frame arrives.
    platform::Texture Scene;
    /// Frames come turned counter-clockwise by this angle and say so.
    int RotationAngle = 0;
    /// They then have their top and bottom exchanged and say so.
    bool VerticallyMirrored = false;
    /// YUYV, UYVY, NV12, NV21, YUV420P, YV12, BGRX8888 or Jpeg.
    QVideoFrameFormat::PixelFormat Format = QVideoFrameFormat::Format_YUYV;
    /// BT.709 of full range in place of BT.601 of limited range.
    bool FullRangeBt709 = false;
    /// A camera that another program holds, say: once active it delivers no frames, and the system says this.
    std::string Failure;

    // What the app has done with it.
    platform::CameraMode Requested;
    bool IsOpen = false;
    bool IsActive = false;
};

/// The system's only cameras while it lives, which must be longer than any opened one. An active camera delivers one
/// frame in each step of the frame loop.
class FakeCameras : public platform::CameraService {
public:
    FakeCameras() { Substitute(this); }
    ~FakeCameras() override { Substitute(nullptr); }
    FakeCameras(const FakeCameras&) = delete;
    FakeCameras& operator=(const FakeCameras&) = delete;

    /// The result stays valid.
    FakeCamera& Add(FakeCamera camera) { return _cameras.emplace_back(std::move(camera)); }

    std::vector<platform::CameraDevice> Devices() override;
    std::unique_ptr<platform::CameraStream> Open(const std::string& deviceName, platform::CameraMode requested,
                                                 FrameCallback onFrame) override;

private:
    std::list<FakeCamera> _cameras;
};

} // namespace quorvane::test
