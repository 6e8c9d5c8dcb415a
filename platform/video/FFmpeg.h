// FFmpeg's headers, owners for its objects and its errors as exceptions. For this layer and its tests only.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace quorvane::platform::ffmpeg {

struct Release {
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
    void operator()(SwsContext* scaler) const { sws_freeContext(scaler); }
    /// Closes its file too, whether it was read or written.
    void operator()(AVFormatContext* file) const { avformat_close_input(&file); }
};

template <class T>
using Owned = std::unique_ptr<T, Release>;

/// Takes over what FFmpeg has just allocated.
template <class T>
Owned<T> Own(T* allocated) {
    if (!allocated)
        throw std::bad_alloc();
    return Owned<T>(allocated);
}

/// Throws std::runtime_error with FFmpeg's description when `status` is an error.
void Check(int status);
/// Check for the steps that write a file: the system's reason, a full disk say, is thrown as a std::system_error.
void CheckWrite(int status);

/// Keeps FFmpeg's remarks off standard error; its callers report what matters.
void SilenceLog();

/// The address of a local file, even when its name looks like another protocol's address.
std::string LocalUrl(const std::filesystem::path& path);

/// A picture with aligned, padded planes that are yet to be written.
Owned<AVFrame> NewPicture(AVPixelFormat format, int width, int height);

/// The frame rate itself when a video can have it, else 30.
double SaneFps(double fps);

/// What one step of each sample gives a channel of RGB, in full-range levels, as the scaler's own coefficients of a
/// matrix (`SWS_CS_*`) have it: luma's steps above its black, and the blue and the red difference's steps away from no
/// colour, with what green loses to each.
struct ScalerShares {
    double Luma = 1;
    /// The luma sample that shows black.
    double Black = 0;
    double BlueFromBlue = 0;
    double RedFromRed = 0;
    double GreenFromBlue = 0;
    double GreenFromRed = 0;
};
ScalerShares SharesOf(int matrix, bool fullRange);

} // namespace quorvane::platform::ffmpeg
