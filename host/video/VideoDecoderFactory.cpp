/*
 * Opens or probes a video with the decoder that suits the device: the Android bridge on a mobile
 * one, the platform's reader behind DesktopVideoDecoder elsewhere. The Async forms wrap the same
 * blocking functions and let OnWorkerWherePossible choose the thread. A video that does not open
 * is logged as a warning and answered with null or an empty optional.
 */
#include "host/video/VideoDecoderFactory.h"

#include "host/video/NativeVideoDecoderAndroid.h"
#include "host/video/VideoAnalyzer.h"
#include "platform/loop/FrameLoop.h"
#include "platform/system/Ascii.h"
#include "platform/system/Device.h"
#include "platform/system/Log.h"
#include "platform/video/VideoReader.h"

namespace quorvane::VideoDecoderFactory {

using namespace platform;

namespace {

class DesktopVideoDecoder final : public IVideoDecoder {
public:
    explicit DesktopVideoDecoder(std::unique_ptr<VideoReader> reader) : _reader(std::move(reader)) {}

    int FrameCount() const override { return _reader->FrameCount(); }
    float Fps() const override { return _reader->Fps(); }
    int Width() const override { return _reader->Width(); }
    int Height() const override { return _reader->Height(); }
    // The cursor moves before the outcome is known, so an unreadable frame is passed over, not
    // tried again. After the last frame it stays put and the answer is an empty texture.
    Texture TryReadNext() override { return _next < FrameCount() ? TryReadFrame(_next++) : Texture(); }
    Texture TryReadFrame(int index) override { return _reader->ReadFrame(index); }

private:
    std::unique_ptr<VideoReader> _reader;
    int _next = 0;
};

void WarnUnopened(const std::filesystem::path& path) {
    Log::Warning("[VideoDecoderFactory] No video decoder available on this platform yet: " + path.string());
}

std::unique_ptr<IVideoDecoder> TryOpen(const std::filesystem::path& path) {
    if (Device::Current().IsMobile())
        return NativeVideoDecoderAndroid::TryOpen(path);
    // Probe passes the same limit; the two must agree, or a video could pass the probe and then
    // fail to open.
    auto reader = VideoReader::Open(path, VideoAnalyzer::MaxFramePixels);
    return reader ? std::make_unique<DesktopVideoDecoder>(std::move(reader)) : nullptr;
}

// Takes the work by value, so that the coroutine owns it for as long as it runs.
template <class Work, class T = std::invoke_result_t<Work&>>
platform::Task<T> OnWorkerWherePossible(Work work) {
    if (OpensOnMainThread())
        co_return work();
    auto done = RunOnWorker(std::move(work));
    co_return co_await done;
}

} // namespace

// A mobile decoder is bound to the main thread, while a desktop one may be opened on a worker and
// handed over.
bool OpensOnMainThread() {
    return Device::Current().IsMobile();
}

bool IsSupported() {
    return !Device::Current().IsMobile() || NativeVideoDecoderAndroid::IsSupported();
}

std::unique_ptr<IVideoDecoder> Open(const std::filesystem::path& path) {
    auto decoder = TryOpen(path);
    if (!decoder)
        WarnUnopened(path);
    return decoder;
}

// The path moves into the work, because this function's own parameter is gone once it returns the
// task.
platform::Task<std::unique_ptr<IVideoDecoder>> OpenAsync(std::filesystem::path path) {
    return OnWorkerWherePossible([path = std::move(path)] { return Open(path); });
}

std::optional<Probed> Probe(const std::filesystem::path& path) {
    if (Device::Current().IsMobile()) {
        const auto decoder = Open(path);
        if (!decoder)
            return std::nullopt;
        // The bridge knows a single size, so it serves as both the shown and the stored one. The
        // decoder opened for this closes on return.
        return Probed{decoder->FrameCount(), decoder->Width(), decoder->Height(), decoder->Width(), decoder->Height()};
    }
    const auto probed = VideoReader::Probe(path, VideoAnalyzer::MaxFramePixels);
    if (!probed)
        WarnUnopened(path);
    return probed ? std::optional<Probed>(
                        {probed->FrameCount, probed->Width, probed->Height, probed->StoredWidth, probed->StoredHeight})
                  : std::nullopt;
}

platform::Task<std::optional<Probed>> ProbeAsync(std::filesystem::path path) {
    return OnWorkerWherePossible([path = std::move(path)] { return Probe(path); });
}

bool IsVideoPath(const std::filesystem::path& path) {
    const std::string name = AsciiLowerCase(path.filename());
    return name.ends_with(".mp4") || name.ends_with(".mov") || name.ends_with(".m4v");
}

} // namespace quorvane::VideoDecoderFactory
