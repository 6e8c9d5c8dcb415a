// The video decoder of Android: a bridge to the app's Java class.
#pragma once

#include "host/video/IVideoDecoder.h"
#include "platform/android/JavaObject.h"

#include <chrono>
#include <filesystem>
#include <memory>

namespace quorvane {

class NativeVideoDecoderAndroid final : public IVideoDecoder {
public:
    /// On Android from API level 28.
    [[nodiscard]] static bool IsSupported();
    /// Null when the video cannot be decoded; only an error raised by Java is logged.
    [[nodiscard]] static std::unique_ptr<NativeVideoDecoderAndroid> TryOpen(const std::filesystem::path& path);

    /// Logs how long the frames took to read.
    ~NativeVideoDecoderAndroid() override;
    NativeVideoDecoderAndroid(const NativeVideoDecoderAndroid&) = delete;
    NativeVideoDecoderAndroid& operator=(const NativeVideoDecoderAndroid&) = delete;

    int FrameCount() const override { return _frameCount; }
    float Fps() const override { return _fps; }
    int Width() const override { return _width; }
    int Height() const override { return _height; }
    platform::Texture TryReadNext() override;
    platform::Texture TryReadFrame(int index) override;

private:
    using Clock = std::chrono::steady_clock;

    /// Takes over a Java decoder whose video is open.
    explicit NativeVideoDecoderAndroid(platform::JavaObject java) : _java(std::move(java)) {}

    platform::Texture ReadFrame(int index);
    void LogBenchmark() const;

    platform::JavaObject _java;
    int _next = 0;
    Clock::duration _decodeWatch{};
    int _framesRead = 0;
    Clock::time_point _openedAt = Clock::now();
    int _frameCount = 0;
    float _fps = 0;
    int _width = 0;
    int _height = 0;
};

} // namespace quorvane
