// Turns the pictures of videos and cameras into textures. For this layer only.
#pragma once

#include "platform/image/FrameMemory.h"
#include "platform/image/Texture.h"
#include "platform/video/FFmpeg.h"
#include "platform/video/Primaries.h"
#include "platform/video/ScalerOverflow.h"

namespace quorvane::platform {

/// How a stored picture becomes the one to show: scaled to this size, then transposed, then mirrored.
struct PictureLayout {
    int ScaledWidth = 0;
    int ScaledHeight = 0;
    bool Transposed = false;
    bool MirroredLeftRight = false;
    bool MirroredTopBottom = false;

    [[nodiscard]] int ShownWidth() const { return Transposed ? ScaledHeight : ScaledWidth; }
    [[nodiscard]] int ShownHeight() const { return Transposed ? ScaledWidth : ScaledHeight; }
};

/// Keeps its tables, its scratch picture and the memory of the frames it gave, once they are released, from one call to
/// the next. One thread at a time.
class PictureConverter {
public:
    /// Pictures shown at their stored size, but for those of wide colours, are converted by this many threads of the
    /// scaler's own, in slices of rows, which gives the same pixels as one thread; those of stored videos in bands on
    /// the frame loop's workers instead.
    explicit PictureConverter(int scalerThreads = 1) : _scalerThreads(scalerThreads) {}

    /// Follows the picture's colour matrix and range; without a matrix, the one usual for its size. Colours made for
    /// BT.2020's or P3's primaries are shown with BT.709's, those of sRGB's curve by it, and those of high dynamic
    /// range in standard range. Its planes must be padded as FFmpeg pads them. None when its format cannot be
    /// converted.
    [[nodiscard]] Texture Convert(const AVFrame& picture, const PictureLayout& layout);

private:
    struct Conversion {
        int SourceWidth = 0;
        int SourceHeight = 0;
        int Format = AV_PIX_FMT_NONE;
        int Matrix = 0;
        bool FullRange = false;
        int Width = 0;
        int Height = 0;
        /// Of wider primaries, of sRGB's curve or of high dynamic range, which are converted.
        Primaries::Colours Colours;

        friend bool operator==(const Conversion&, const Conversion&) = default;
    };

    void Prepare(const Conversion& conversion);
    /// Scales a picture of wide colours at 16 bits a channel and converts it into the scratch picture.
    bool ScaleWide(const AVFrame& picture);
    /// A copy of a picture of 8-bit grey of limited range, brought to full range.
    const AVFrame& GreyAtFullRange(const AVFrame& picture);

    /// Scales the whole picture into the RGBA picture whose top row and stride these are, with the channels that the
    /// scaler's sums overflowed mended.
    bool Scale(const AVFrame& source, std::uint8_t* topRow, int stride);
    /// Runs one of the scalers over the whole picture into the picture whose top row and stride these are.
    bool RunScaler(SwsContext& scaler, const AVFrame& source, std::uint8_t* topRow, int stride) const;
    /// A scaler of the prepared conversion into this format, at this contrast; none when the scaler refuses it.
    [[nodiscard]] ffmpeg::Owned<SwsContext> NewScaler(AVPixelFormat scaledFormat, int contrast) const;

    int _scalerThreads = 1;
    bool _threaded = false;
    Conversion _prepared;
    ffmpeg::Owned<SwsContext> _scaler;
    /// Of the pictures whose 8-bit RGB can overflow, and the scaler at half the contrast and its picture that mend
    /// them, made when a picture first needs them.
    ScalerOverflow _overflow;
    ffmpeg::Owned<SwsContext> _halfScaler;
    ffmpeg::Owned<AVFrame> _halfScratch;
    ffmpeg::Owned<AVFrame> _scratch;
    ffmpeg::Owned<AVFrame> _wideScratch;
    bool _greyToFullRange = false;
    /// Planar 8-bit 4:2:0 or 4:2:2 of even size shown at its stored size, upright or turned, as stored videos are: not
    /// converted by the scaler.
    bool _planarVideo = false;
    ffmpeg::Owned<AVFrame> _greyScratch;
    FrameMemory _frames;
};

} // namespace quorvane::platform
