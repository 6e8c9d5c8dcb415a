#include "host/video/NativeVideoDecoderAndroid.h"

#include "host/catalog/StoredRanges.h"
#include "host/image/FacePipelineRunner.h"
#include "platform/android/AndroidBridge.h"
#include "platform/android/JavaPixels.h"
#include "platform/system/Device.h"
#include "platform/system/Log.h"

#include <fmt/format.h>

namespace quorvane {

using namespace platform;

namespace {

constexpr auto JavaClassName = "com.ostvale.quorvane.QuorvaneVideoDecoder";
constexpr int MinSdkInt = 28;
/// What the desktop's reader takes too, where a file gives no rate that a video can have.
constexpr float UsualFps = 30;

/// The Java side answers what the file claims. A rate that no video has, kept with the entry, would have the entry
/// taken for a damaged one at the next start.
float KeptFps(float fps) {
    return fps > 0 && StoredRanges::IsFrameRate(fps) ? fps : UsualFps;
}

/// The device's API level; -1 when it cannot be read.
int SdkInt() {
    try {
        return AndroidBridge::GetStaticInt("android.os.Build$VERSION", "SDK_INT");
    } catch (const std::exception&) {
        return -1;
    }
}

std::string DescribeCaught() {
    return FacePipelineRunner::SafeDescribe(std::current_exception());
}

} // namespace

bool NativeVideoDecoderAndroid::IsSupported() {
    return Device::Current().IsAndroid() && SdkInt() >= MinSdkInt;
}

std::unique_ptr<NativeVideoDecoderAndroid> NativeVideoDecoderAndroid::TryOpen(const std::filesystem::path& path) {
    if (!IsSupported())
        return nullptr;
    try {
        JavaObject java = AndroidBridge::NewObject(JavaClassName);
        if (!java.Call<bool>("open", path.string()))
            return nullptr;
        std::unique_ptr<NativeVideoDecoderAndroid> decoder(new NativeVideoDecoderAndroid(std::move(java)));
        decoder->_width = decoder->_java.Call<int>("getWidth");
        decoder->_height = decoder->_java.Call<int>("getHeight");
        decoder->_frameCount = decoder->_java.Call<int>("getFrameCount");
        if (decoder->_width <= 0 || decoder->_height <= 0 || decoder->_frameCount <= 0)
            return nullptr;
        decoder->_fps = KeptFps(decoder->_java.Call<float>("getFps"));
        return decoder;
    } catch (...) {
        Log::Warning("[NativeVideoDecoderAndroid] Open failed: " + DescribeCaught());
        return nullptr;
    }
}

NativeVideoDecoderAndroid::~NativeVideoDecoderAndroid() {
    if (_framesRead > 0)
        Log::Guarded([this] { LogBenchmark(); });
    try {
        _java.Call("close");
    } catch (...) { // NOLINT(bugprone-empty-catch): the video was only read, so nothing is lost.
    }
}

Texture NativeVideoDecoderAndroid::TryReadNext() {
    return _next < _frameCount ? TryReadFrame(_next++) : Texture();
}

Texture NativeVideoDecoderAndroid::TryReadFrame(int index) {
    if (index < 0 || index >= _frameCount)
        return {};
    const Clock::time_point start = Clock::now();
    Texture frame = ReadFrame(index);
    _decodeWatch += Clock::now() - start;
    if (frame)
        ++_framesRead;
    return frame;
}

Texture NativeVideoDecoderAndroid::ReadFrame(int index) {
    try {
        return JavaPixels::ToTexture(_java.Call<JavaIntArray>("readFrame", index), _width, _height);
    } catch (...) {
        Log::Warning(fmt::format("[NativeVideoDecoderAndroid] readFrame({}) failed: {}", index, DescribeCaught()));
        return {};
    }
}

void NativeVideoDecoderAndroid::LogBenchmark() const {
    using Seconds = std::chrono::duration<double>;
    const double decoding = Seconds(_decodeWatch).count();
    Log::Info(fmt::format("[NativeVideoDecoderAndroid] decode benchmark: {} frames, {:.1f}s decode ({:.0f} ms/frame), "
                          "{:.1f}s open-to-close",
                          _framesRead, decoding, decoding * 1000 / _framesRead,
                          Seconds(Clock::now() - _openedAt).count()));
}

} // namespace quorvane
