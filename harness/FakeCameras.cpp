/*
 * Turns a still picture into the frames of a camera. Open looks a camera up by name and returns a
 * stream that refers to the entry in the list, so the test and the stream share its state: the
 * test sets what is filmed, the stream records whether it is open and active. On each update of
 * the frame loop an active stream hands a frame to its callback. Film makes that frame by turning
 * and mirroring the picture, writing it in the camera's format and labelling it to match, and the
 * stream calls it again only when the look has changed.
 */
#include "harness/FakeCameras.h"

#include "harness/TestVideo.h"
#include "harness/Yuv.h"
#include "platform/image/ImageCodec.h"
#include "platform/image/QtImage.h"
#include "platform/loop/FrameLoop.h"

#include <QTransform>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace quorvane::test {

using namespace platform;

namespace {

using Format = QVideoFrameFormat;

// Writes one pixel's share of the frame, which must be mapped. Chroma is not averaged: an even
// column supplies U and the odd one after it V, so the size must be even.
void WritePixel(QVideoFrame& frame, int x, int y, Pixel pixel, bool fullRangeBt709) {
    const Yuv color = ToYuv(pixel, fullRangeBt709 ? LumaMatrix::Bt709 : LumaMatrix::Bt601, fullRangeBt709);
    const auto put = [&frame](int plane, int row, int offset, float value) {
        frame.bits(plane)[row * frame.bytesPerLine(plane) + offset] = static_cast<uchar>(std::lrint(value));
    };
    const Format::PixelFormat format = frame.pixelFormat();
    const bool even = x % 2 == 0;
    switch (format) {
    case Format::Format_YUYV:
    case Format::Format_UYVY:
        // In YUYV, column 2 puts Y at byte 4 and U at 5, column 3 puts Y at 6 and V at 7. UYVY
        // exchanges the two bytes of each pair.
        put(0, y, 2 * x + (format == Format::Format_UYVY), color.Y);
        put(0, y, 2 * x + (format == Format::Format_YUYV), even ? color.U : color.V);
        break;
    case Format::Format_NV12:
    case Format::Format_NV21:
        put(0, y, x, color.Y);
        // Two rows share a chroma row, and the lower one, written later, stays. The outer
        // comparison swaps U and V for NV21.
        put(1, y / 2, x, even == (format == Format::Format_NV12) ? color.U : color.V);
        break;
    case Format::Format_YUV420P:
    case Format::Format_YV12:
        put(0, y, x, color.Y);
        // YV12 stores V in plane 1 and U in plane 2, the reverse of YUV420P.
        put(even ? 1 : 2, y / 2, x / 2, even == (format == Format::Format_YUV420P) ? color.U : color.V);
        break;
    case Format::Format_Y8:
        // A grey sensor sends its whole span.
        put(0, y, x, pixel.G);
        break;
    case Format::Format_BGRX8888:
        put(0, y, 4 * x, pixel.B);
        put(0, y, 4 * x + 1, pixel.G);
        put(0, y, 4 * x + 2, pixel.R);
        put(0, y, 4 * x + 3, 0);
        break;
    default:
        throw std::logic_error("A stand-in camera cannot deliver this format.");
    }
}

QVideoFrame Film(const FakeCamera& camera) {
    // Turned first and mirrored second, so a receiver has to undo the mirroring before the
    // rotation. The frame takes the turned size: a scene of 640 x 480 at 90 degrees gives 480 x
    // 640.
    const Texture sensor = FromQImage(ToQImage(camera.Scene)
                                          .transformed(QTransform().rotate(-camera.RotationAngle))
                                          .mirrored(false, camera.VerticallyMirrored));
    Format format({sensor.Width(), sensor.Height()}, camera.Format);
    format.setScanLineDirection(camera.VerticallyMirrored ? Format::BottomToTop : Format::TopToBottom);
    // Set before the frame is built, because the frame takes over the format as it is then.
    if (camera.FullRangeBt709) {
        format.setColorSpace(Format::ColorSpace_BT709);
        format.setColorRange(Format::ColorRange_Full);
    }

    QVideoFrame frame(format);
    if (!frame.map(QVideoFrame::WriteOnly))
        throw std::logic_error("A stand-in camera's frame cannot be written.");
    if (camera.Format == Format::Format_Jpeg) {
        const std::vector<std::uint8_t> jpeg = ImageCodec::EncodeJpeg(sensor, 95);
        std::copy_n(jpeg.begin(), std::min(static_cast<int>(jpeg.size()), frame.mappedBytes(0)), frame.bits(0));
    } else {
        for (int y = 0; y < sensor.Height(); ++y) {
            for (int x = 0; x < sensor.Width(); ++x)
                WritePixel(frame, x, y, PixelFromTop(sensor, x, y), camera.FullRangeBt709);
        }
    }
    frame.unmap();
    frame.setRotationAngle(static_cast<QVideoFrame::RotationAngle>(camera.RotationAngle));
    return frame;
}

// Keeps a reference to the camera, which must outlive the stream.
class FakeStream final : public CameraStream {
public:
    FakeStream(FakeCamera& camera, CameraService::FrameCallback onFrame)
        : _camera(camera), _onFrame(std::move(onFrame)) {
        _camera.IsOpen = true;
    }
    ~FakeStream() override { _camera.IsOpen = false; }

    void SetActive(bool active) override { _camera.IsActive = active; }
    [[nodiscard]] std::string Failure() const override { return _camera.IsActive ? _camera.Failure : ""; }

private:
    void Deliver() {
        if (!_camera.IsActive || !_camera.Scene || !_camera.Failure.empty())
            return;
        // Only what alters the frame's content is compared, so opening or activating the camera
        // films nothing anew. _filmed starts without a scene, which makes the first delivery film.
        const auto look = [](const FakeCamera& c) {
            return std::tie(c.Scene, c.RotationAngle, c.VerticallyMirrored, c.Format, c.FullRangeBt709);
        };
        if (look(_camera) != look(_filmed)) {
            _frame = Film(_camera);
            _filmed = _camera;
        }
        _onFrame(_frame);
    }

    FakeCamera& _camera;
    CameraService::FrameCallback _onFrame;
    FakeCamera _filmed;
    QVideoFrame _frame;
    // Declared last, so it is set up after the members that Deliver uses and destroyed before
    // them.
    Subscription _eachStep = FrameLoop::Current().Update.Add([this] { Deliver(); });
};

} // namespace

std::vector<CameraDevice> FakeCameras::Devices() {
    std::vector<CameraDevice> devices;
    for (const FakeCamera& camera : _cameras)
        devices.push_back({camera.Name, camera.IsFrontFacing});
    return devices;
}

std::unique_ptr<CameraStream> FakeCameras::Open(const std::string& deviceName, CameraMode requested,
                                                FrameCallback onFrame) {
    // Of several cameras with one name, the first is opened.
    const auto camera = std::ranges::find(_cameras, deviceName, &FakeCamera::Name);
    if (camera == _cameras.end())
        return nullptr;
    // Only recorded for the test to read: the frames keep the scene's size whatever mode is asked
    // for.
    camera->Requested = requested;
    return std::make_unique<FakeStream>(*camera, std::move(onFrame));
}

} // namespace quorvane::test
