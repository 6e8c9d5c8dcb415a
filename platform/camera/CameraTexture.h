// The live picture of a camera.
#pragma once

#include "platform/image/Texture.h"

#include <memory>
#include <string>
#include <vector>

namespace quorvane::platform {

struct CameraDevice {
    /// Tells the device from every other; not meant for the user.
    std::string Name;
    /// Also true for a webcam that does not say where it looks.
    bool IsFrontFacing = false;
};

/// The size and rate to ask of a camera, which delivers the nearest it has.
struct CameraMode {
    int Width = 0;
    int Height = 0;
    int Fps = 0;
};

/// Main thread only. The system's camera service is not started before the first use of this class.
class CameraTexture {
public:
    /// The width and height until the first frame has arrived.
    static constexpr int PlaceholderSize = 16;

    [[nodiscard]] static std::vector<CameraDevice> Devices();

    /// Not playing yet. A device that is gone or fails is logged and delivers no frames.
    CameraTexture(const std::string& deviceName, CameraMode requested);
    ~CameraTexture();
    CameraTexture(const CameraTexture&) = delete;
    CameraTexture& operator=(const CameraTexture&) = delete;

    void Play();
    /// Keeps the current frame.
    void Pause();
    /// Also forgets the current frame.
    void Stop();
    [[nodiscard]] bool IsPlaying() const;

    [[nodiscard]] int Width() const;
    [[nodiscard]] int Height() const;
    /// The newest frame as the device delivered it, Width() x Height(); black before the first. It stays the same
    /// texture until another frame arrives, so ask once a frame and repaint when it differs.
    [[nodiscard]] Texture Frame() const;
    /// The frame turned clockwise by this many degrees is upright: 0, 90, 180 or 270.
    [[nodiscard]] int RotationAngle() const;
    /// Whether the frame comes with its top and bottom exchanged.
    [[nodiscard]] bool VerticallyMirrored() const;
    /// Why the camera delivers no frames, in the system's words: it is busy, broken or gone. Empty while it has not
    /// failed.
    [[nodiscard]] std::string Failure() const;

private:
    struct State;
    std::unique_ptr<State> _state;
};

} // namespace quorvane::platform
