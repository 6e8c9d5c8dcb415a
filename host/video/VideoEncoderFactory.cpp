/*
 * Writes RGBA frames to a video file on the desktop and turns the writer's exceptions into return
 * values. Create starts the file; AppendFrame and Finish both go through Try, which drops the
 * writer at the first error, so that a failed encoder refuses whatever follows. A system error met
 * on the way stays readable through Failure, whereas one met while starting the file is thrown.
 */
#include "host/video/VideoEncoderFactory.h"

#include "platform/files/Files.h"
#include "platform/system/Device.h"
#include "platform/system/Log.h"
#include "platform/video/VideoWriter.h"

#include <fmt/format.h>

#include <optional>

namespace quorvane::VideoEncoderFactory {

using namespace platform;

namespace {

void LogFailure(const std::filesystem::path& path, const std::exception& error) {
    Log::Warning(fmt::format("[VideoEncoderFactory] Cannot write {}: {}", path.string(), error.what()));
}

class DesktopVideoEncoder final : public IVideoEncoder {
public:
    DesktopVideoEncoder(const std::filesystem::path& path, int width, int height, float fps)
        : _path(path), _writer(std::in_place, path, width, height, fps) {}

    bool AppendFrame(std::span<const std::byte> rgbaBottomLeft) override {
        return Try([&] { _writer->Append(rgbaBottomLeft); });
    }

    bool Finish() override {
        const bool written = Try([&] { _writer->Finish(); });
        // Dropped after success too, so that a later AppendFrame or a second Finish gives false.
        _writer.reset();
        return written;
    }

    std::error_code Failure() const override { return _failure; }

private:
    template <class Step>
    bool Try(Step step) {
        if (!_writer)
            return false;
        try {
            step();
            return true;
        } catch (const std::system_error& error) {
            // std::system_error derives from std::runtime_error, so it has to be caught first; the
            // other branch has no code to keep and leaves Failure empty.
            _failure = error.code();
            Fail(error);
        } catch (const std::runtime_error& error) {
            Fail(error);
        }
        return false;
    }

    void Fail(const std::exception& error) {
        LogFailure(_path, error);
        _writer.reset();
    }

    std::filesystem::path _path;
    std::error_code _failure;
    /// None once the video is finished or has failed.
    std::optional<VideoWriter> _writer;
};

} // namespace

bool IsSupported() {
    return !Device::Current().IsMobile();
}

std::unique_ptr<IVideoEncoder> Create(const std::filesystem::path& path, int width, int height, float fps) {
    if (!IsSupported()) {
        Log::Warning("[VideoEncoderFactory] No video encoder available on this platform yet: " + path.string());
        return nullptr;
    }
    try {
        return std::make_unique<DesktopVideoEncoder>(path, width, height, fps);
    } catch (const std::system_error& error) {
        LogFailure(path, error);
        // Thrown rather than answered with null, so that the caller gets the system's code.
        throw FileError("write", path, error.code());
    } catch (const std::runtime_error& error) {
        LogFailure(path, error);
        return nullptr;
    }
}

} // namespace quorvane::VideoEncoderFactory
