// Where camera frames come from. For this layer and its tests only.
#pragma once

#include "platform/camera/CameraTexture.h"

#include <QVideoFrame>

#include <functional>

namespace quorvane::platform {

/// An opened camera; inactive at first.
class CameraStream {
public:
    virtual ~CameraStream() = default;
    virtual void SetActive(bool active) = 0;
    /// The system's words for why the camera stopped, or never started, delivering frames; empty while it has not
    /// failed.
    [[nodiscard]] virtual std::string Failure() const = 0;
};

/// Qt Multimedia's cameras, unless a test has put its own in their place. Main thread only.
class CameraService {
public:
    using FrameCallback = std::function<void(const QVideoFrame&)>;

    virtual ~CameraService() = default;

    static CameraService& Current();
    /// `standIn` is borrowed until the next call; null restores the system's cameras.
    static void Substitute(CameraService* standIn);

    [[nodiscard]] virtual std::vector<CameraDevice> Devices() = 0;
    /// Null when there is no such device. `onFrame` is called on the main thread while the stream lives.
    [[nodiscard]] virtual std::unique_ptr<CameraStream> Open(const std::string& deviceName, CameraMode requested,
                                                             FrameCallback onFrame) = 0;
};

} // namespace quorvane::platform
