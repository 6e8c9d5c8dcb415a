/*
 * Shows a camera's newest frame and converts it only when somebody looks. The stream's callback
 * puts each frame into Arrived, over any unread one; the getters go through Newest, which turns
 * the waiting frame into Shown and answers that. Playing gates both the stream and the callback,
 * so a paused texture keeps its picture.
 */
#include "platform/camera/CameraTexture.h"

#include "platform/camera/CameraFrameConverter.h"
#include "platform/camera/CameraService.h"
#include "platform/system/Log.h"

#include <utility>

namespace quorvane::platform {

namespace {

Texture Placeholder() {
    constexpr int Side = CameraTexture::PlaceholderSize;
    return {Side, Side, std::vector(std::size_t{Side} * Side, Pixel{0, 0, 0, 255})};
}

} // namespace

struct CameraTexture::State {
    struct Picture {
        Texture Pixels = Placeholder();
        int RotationAngle = 0;
        bool VerticallyMirrored = false;
    };

    /// A frame is converted only when it is asked for, so those that arrive faster than the app paints cost nothing.
    const Picture& Newest() {
        if (!Arrived.isValid())
            return Shown;
        // Taking the frame out means it is tried once, even if conversion fails; the previous
        // picture then stays in Shown.
        const QVideoFrame frame = std::exchange(Arrived, {});
        if (Texture pixels = Converter.Convert(frame))
            Shown = {std::move(pixels), frame.rotationAngle(),
                     frame.surfaceFormat().scanLineDirection() == QVideoFrameFormat::BottomToTop};
        else if (!std::exchange(WarnedOfBadFrame, true))
            Log::Warning("[CameraTexture] The camera delivers frames that cannot be read.");
        return Shown;
    }

    void SetPlaying(bool playing) {
        if (!Stream || playing == Playing)
            return;
        // Set before the stream is told, because the callback tests Playing: a frame delivered
        // during SetActive is then kept on starting and dropped on stopping.
        Playing = playing;
        Stream->SetActive(playing);
    }

    bool Playing = false;
    bool WarnedOfBadFrame = false;
    QVideoFrame Arrived;
    CameraFrameConverter Converter;
    Picture Shown;
    // Declared last and so destroyed first, while the Arrived that its callback writes to still
    // exists.
    std::unique_ptr<CameraStream> Stream;
};

std::vector<CameraDevice> CameraTexture::Devices() {
    return CameraService::Current().Devices();
}

CameraTexture::CameraTexture(const std::string& deviceName, CameraMode requested) : _state(std::make_unique<State>()) {
    _state->Stream =
        CameraService::Current().Open(deviceName, requested, [state = _state.get()](const QVideoFrame& frame) {
            // A frame that was on its way when the camera paused must not replace the one it paused on.
            if (state->Playing && frame.isValid())
                state->Arrived = frame;
        });
    // Stream stays null, so SetPlaying does nothing, IsPlaying stays false and Failure answers
    // with its own text.
    if (!_state->Stream)
        Log::Error("[CameraTexture] No such camera: " + deviceName);
}

CameraTexture::~CameraTexture() {
    _state->Arrived = {};
    _state->SetPlaying(false);
}

void CameraTexture::Play() {
    _state->SetPlaying(true);
}

void CameraTexture::Pause() {
    // The waiting frame may lie in memory that the device takes back when it stops.
    _state->Newest();
    _state->SetPlaying(false);
}

void CameraTexture::Stop() {
    // Pause also empties Arrived; a frame still waiting there would otherwise replace the
    // placeholder at the next read.
    Pause();
    _state->Shown = {};
}

bool CameraTexture::IsPlaying() const {
    return _state->Playing;
}

int CameraTexture::Width() const {
    return _state->Newest().Pixels.Width();
}

int CameraTexture::Height() const {
    return _state->Newest().Pixels.Height();
}

Texture CameraTexture::Frame() const {
    return _state->Newest().Pixels;
}

int CameraTexture::RotationAngle() const {
    return _state->Newest().RotationAngle;
}

bool CameraTexture::VerticallyMirrored() const {
    return _state->Newest().VerticallyMirrored;
}

std::string CameraTexture::Failure() const {
    return _state->Stream ? _state->Stream->Failure() : "The camera is no longer there.";
}

} // namespace quorvane::platform
