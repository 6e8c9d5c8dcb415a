#include "platform/video/FFmpeg.h"

#include <array>
#include <mutex>
#include <stdexcept>
#include <system_error>

namespace quorvane::platform::ffmpeg {

void Check(int status) {
    if (status >= 0)
        return;
    std::array<char, AV_ERROR_MAX_STRING_SIZE> description{};
    av_strerror(status, description.data(), description.size());
    throw std::runtime_error(description.data());
}

void CheckWrite(int status) {
    // The system's reasons come negated, below FFmpeg's own codes.
    if (constexpr int LargestSystemError = 4095; status < 0 && AVUNERROR(status) <= LargestSystemError)
        throw std::system_error(AVUNERROR(status), std::generic_category());
    Check(status);
}

void SilenceLog() {
    static std::once_flag once;
    std::call_once(once, av_log_set_level, AV_LOG_QUIET);
}

std::string LocalUrl(const std::filesystem::path& path) {
    return "file:" + path.string();
}

Owned<AVFrame> NewPicture(AVPixelFormat format, int width, int height) {
    Owned<AVFrame> picture = Own(av_frame_alloc());
    picture->format = format;
    picture->width = width;
    picture->height = height;
    Check(av_frame_get_buffer(picture.get(), 0));
    return picture;
}

ScalerShares SharesOf(int matrix, bool fullRange) {
    // The coefficients are in 16.16 fixed point, for chroma of limited range: red from the red difference, blue from
    // the blue one, then what green loses to the blue and to the red difference.
    constexpr double Unit = 1 << 16;
    const int* coefficients = sws_getCoefficients(matrix);
    const double chroma = (fullRange ? 224.0 / 255 : 1) / Unit;
    return {.Luma = fullRange ? 1 : 255.0 / 219,
            .Black = fullRange ? 0.0 : 16.0,
            .BlueFromBlue = coefficients[1] * chroma,
            .RedFromRed = coefficients[0] * chroma,
            .GreenFromBlue = -coefficients[2] * chroma,
            .GreenFromRed = -coefficients[3] * chroma};
}

double SaneFps(double fps) {
    constexpr double Lowest = 0.01;
    constexpr double Highest = 10000;
    constexpr double Usual = 30;
    return fps >= Lowest && fps <= Highest ? fps : Usual;
}

} // namespace quorvane::platform::ffmpeg
