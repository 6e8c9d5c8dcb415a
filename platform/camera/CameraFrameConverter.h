// Turns the frames that cameras deliver into textures. For this layer only.
#pragma once

#include "platform/video/PictureConverter.h"

#include <QVideoFrame>

#include <cstdint>
#include <span>

namespace quorvane::platform {

/// One plane of a frame as the camera maps it.
struct MappedPlane {
    const std::uint8_t* Bits = nullptr;
    int BytesPerLine = 0;
    /// All that is mapped, from the first row's start.
    int Bytes = 0;
};

/// Copies the planes of a frame of the picture's format and size into the picture. False, when a plane's rows are
/// shorter or fewer than the format needs, which a copy would read past. A chroma plane of an odd height that lacks
/// only its last row, as some lay out their memory, has its last row repeated.
[[nodiscard]] bool CopyPlanes(std::span<const MappedPlane> planes, AVFrame& picture);

class CameraFrameConverter {
public:
    CameraFrameConverter();

    /// The frame's first line becomes the texture's top row; nothing is turned or mirrored. None when the frame is
    /// damaged or its format unknown.
    [[nodiscard]] Texture Convert(QVideoFrame frame);

private:
    Texture ConvertMapped(const QVideoFrame& frame);

    /// A padded copy of the planes, since the scaler reads past the end of a row.
    ffmpeg::Owned<AVFrame> _picture;
    PictureConverter _converter;
};

} // namespace quorvane::platform
