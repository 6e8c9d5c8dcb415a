/*
 * Lists the machine's cameras and streams frames from them through Qt Multimedia. Open finds a
 * device by the name that Devices gave it and builds a stream, which picks the format nearest to
 * the request and delivers frames to the callback once SetActive starts the camera. Current hands
 * out this service unless a substitute is set.
 */
#include "platform/camera/CameraService.h"

#include "platform/system/Log.h"

#include <QCamera>
#include <QDir>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoSink>

#include <algorithm>
#include <tuple>

namespace quorvane::platform {

namespace {

CameraService* substitute = nullptr;

QList<QCameraDevice> VideoInputs() {
    // Starting Qt Multimedia loads every GStreamer plugin's description, which is wasted where there is no camera.
    if (QDir("/dev").entryList({"video*"}, QDir::System).isEmpty())
        return {};
    return QMediaDevices::videoInputs();
}

/// The nearest size; of those one that is fast enough; of those an uncompressed one. Null when none is listed.
QCameraFormat NearestFormat(const QCameraDevice& device, CameraMode requested) {
    // Tuples compare from left to right, so size outweighs speed. For 1280x720 at 30, a format of
    // that size at 15 scores (0, 15) and beats 640x480 at 30 with (880, 0). Being faster than
    // asked costs nothing, and false sorts before true, which puts JPEG last.
    const auto distance = [requested](const QCameraFormat& format) {
        const QSize size = format.resolution();
        return std::tuple(std::abs(size.width() - requested.Width) + std::abs(size.height() - requested.Height),
                          std::max(0, requested.Fps - qRound(format.maxFrameRate())),
                          format.pixelFormat() == QVideoFrameFormat::Format_Jpeg);
    };
    const QList<QCameraFormat> formats = device.videoFormats();
    return formats.isEmpty() ? QCameraFormat() : *std::ranges::min_element(formats, {}, distance);
}

class QtCameraStream final : public CameraStream {
public:
    QtCameraStream(const QCameraDevice& device, CameraMode requested, CameraService::FrameCallback onFrame)
        : _camera(device) {
        // With a context object, a frame that arrives on another thread is queued to this one.
        QObject::connect(&_sink, &QVideoSink::videoFrameChanged, &_sink, std::move(onFrame));
        QObject::connect(&_camera, &QCamera::errorOccurred, &_camera,
                         [this](QCamera::Error, const QString& description) {
                             // Holds the latest error; starting the camera again does not clear
                             // it.
                             _failure = description.toStdString();
                             Log::Error("[CameraTexture] The camera failed: " + _failure);
                         });
        _camera.setCameraFormat(NearestFormat(device, requested));
        _session.setCamera(&_camera);
        _session.setVideoSink(&_sink);
    }

    void SetActive(bool active) override { _camera.setActive(active); }
    [[nodiscard]] std::string Failure() const override { return _failure; }

private:
    // Members are destroyed from last to first: the session goes before the camera and sink it
    // points to, and this text outlives the camera whose error handler writes it.
    std::string _failure;
    QVideoSink _sink;
    QCamera _camera;
    QMediaCaptureSession _session;
};

class QtCameraService final : public CameraService {
public:
    std::vector<CameraDevice> Devices() override {
        std::vector<CameraDevice> devices;
        // Only a camera known to face backwards gets false; one of unspecified position counts
        // with the front ones.
        for (const QCameraDevice& input : VideoInputs())
            devices.push_back({input.id().toStdString(), input.position() != QCameraDevice::BackFace});
        return devices;
    }

    std::unique_ptr<CameraStream> Open(const std::string& deviceName, CameraMode requested,
                                       FrameCallback onFrame) override {
        // The inputs are listed afresh, so a camera unplugged since Devices was called gives null.
        for (const QCameraDevice& input : VideoInputs()) {
            if (input.id().toStdString() == deviceName)
                return std::make_unique<QtCameraStream>(input, requested, std::move(onFrame));
        }
        return nullptr;
    }
};

} // namespace

CameraService& CameraService::Current() {
    static QtCameraService system;
    return substitute ? *substitute : system;
}

void CameraService::Substitute(CameraService* standIn) {
    substitute = standIn;
}

} // namespace quorvane::platform
