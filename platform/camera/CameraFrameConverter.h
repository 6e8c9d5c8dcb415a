// Turns the frames that cameras deliver into textures. For this layer only.
#pragma once

#include "platform/video/PictureConverter.h"

#include <QVideoFrame>

namespace quorvane::platform {

class CameraFrameConverter {
public:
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
