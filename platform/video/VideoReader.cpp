#include "platform/video/VideoReader.h"

#include "platform/loop/FrameLoop.h"
#include "platform/video/FrameDecoder.h"
#include "platform/video/PictureConverter.h"
#include "platform/video/ReadAhead.h"

#include <array>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace quorvane::platform {

namespace {

/// The width at which the picture's pixels are square, as measuring in them needs. `pictureAspect` is the shape of a
/// pixel that the picture itself gives, for a stream that gives none.
int SquarePixelWidth(const AVStream& stream, int width, AVRational pictureAspect) {
    constexpr double MaxStretch = 4;
    const double aspect = av_q2d(stream.sample_aspect_ratio.num > 0 ? stream.sample_aspect_ratio : pictureAspect);
    const bool plausible = aspect >= 1 / MaxStretch && aspect <= MaxStretch;
    return plausible ? static_cast<int>(std::ceil(width * aspect)) : width;
}

/// Of a stored picture of that size.
PictureLayout LayoutOf(const AVStream& stream, int width, int height, AVRational pictureAspect) {
    PictureLayout layout{SquarePixelWidth(stream, width, pictureAspect), height};

    std::array<std::int32_t, 9> matrix{};
    std::size_t size = 0;
    const std::uint8_t* stored = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (size < sizeof(matrix))
        return layout;
    std::memcpy(matrix.data(), stored, sizeof(matrix));

    // The stored point (x, y) is shown at (xFromX * x + xFromY * y, yFromX * x + yFromY * y).
    const double xFromX = matrix[0];
    const double yFromX = matrix[1];
    const double xFromY = matrix[3];
    const double yFromY = matrix[4];
    layout.Transposed = std::abs(yFromX) > std::abs(xFromX);
    layout.MirroredLeftRight = (layout.Transposed ? xFromY : xFromX) < 0;
    layout.MirroredTopBottom = (layout.Transposed ? yFromX : yFromY) < 0;
    return layout;
}

} // namespace

struct VideoReader::Source {
    Source(const std::filesystem::path& path, std::int64_t maxPixels)
        : Decoder(path, maxPixels), Layout(LayoutOf(Decoder.Track().Stream(), Decoder.Picture().width,
                                                    Decoder.Picture().height, Decoder.Picture().sample_aspect_ratio)) {
        if (std::int64_t{Decoder.Picture().width} * Decoder.Picture().height > maxPixels)
            throw std::runtime_error("The video's pictures are too large.");
    }

    Texture Read(int index) { return Decoder.MoveTo(index) ? Converter.Convert(Decoder.Picture(), Layout) : Texture(); }

    FrameDecoder Decoder;
    const PictureLayout Layout;
    PictureConverter Converter;
};

std::unique_ptr<VideoReader> VideoReader::Open(const std::filesystem::path& path, std::int64_t maxPixels) {
    try {
        return std::unique_ptr<VideoReader>(new VideoReader(path, maxPixels));
    } catch (const std::runtime_error&) {
        return nullptr;
    }
}

std::optional<VideoReader::Probed> VideoReader::Probe(const std::filesystem::path& path, std::int64_t maxPixels) {
    try {
        const Mp4Track track(path);
        const AVCodecParameters& stored = *track.Stream().codecpar;
        if (!avcodec_find_decoder(stored.codec_id))
            return std::nullopt;
        if (stored.width <= 0 || stored.height <= 0) {
            const VideoReader reader(path, maxPixels);
            const AVFrame& picture = reader._source->Decoder.Picture();
            return Probed{reader.FrameCount(), reader.Width(), reader.Height(), picture.width, picture.height};
        }
        const PictureLayout layout = LayoutOf(track.Stream(), stored.width, stored.height, stored.sample_aspect_ratio);
        return Probed{track.FrameCount(), layout.ShownWidth(), layout.ShownHeight(), stored.width, stored.height};
    } catch (const std::runtime_error&) {
        return std::nullopt;
    }
}

VideoReader::VideoReader(const std::filesystem::path& path, std::int64_t maxPixels)
    : _source(std::make_unique<Source>(path, maxPixels)), _frameCount(_source->Decoder.Track().FrameCount()),
      _fps(static_cast<float>(ffmpeg::SaneFps(av_q2d(_source->Decoder.Track().Stream().avg_frame_rate)))) {}

VideoReader::~VideoReader() {
    _ahead.reset(); // before the source it reads
}

int VideoReader::Width() const {
    return _source->Layout.ShownWidth();
}

int VideoReader::Height() const {
    return _source->Layout.ShownHeight();
}

Texture VideoReader::ReadFrame(int index) {
    if (index < 0 || index >= _frameCount)
        return {};
    if (index == _lastIndex)
        return _last;

    // The queue's decoder may have passed a frame within its reach, and would have to go back in the file for it.
    if (_ahead && index >= _ahead->Next() && index <= _ahead->Next() + FramesAhead) {
        while (_ahead->Next() < index)
            static_cast<void>(_ahead->Take());
        _last = _ahead->Take();
    } else {
        // Its thread gives the source back once it has stopped.
        const bool forward = index > _lastIndex;
        _ahead.reset();
        _last = _source->Read(index);
        if (forward && index + 1 < _frameCount) {
            _ahead = std::make_unique<ReadAhead>([source = _source.get()](int next) { return source->Read(next); },
                                                 index + 1, _frameCount, FramesAhead, FrameLoop::CurrentWorkers());
        }
    }
    _lastIndex = index;
    return _last;
}

} // namespace quorvane::platform
