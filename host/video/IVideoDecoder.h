// An open video, read frame by frame.
#pragma once

#include "platform/image/Texture.h"

namespace quorvane {

/// Frames are upright, Width() x Height(), and counted from 0 in the order they are shown. Destroying the decoder
/// closes the video. Main thread only, except that a desktop decoder may be opened on a worker and handed over.
class IVideoDecoder {
public:
    virtual ~IVideoDecoder() = default;

    [[nodiscard]] virtual int FrameCount() const = 0;
    [[nodiscard]] virtual float Fps() const = 0;
    [[nodiscard]] virtual int Width() const = 0;
    [[nodiscard]] virtual int Height() const = 0;

    /// The frame at the cursor, which starts at 0 and moves on whether or not the frame could be read.
    [[nodiscard]] virtual platform::Texture TryReadNext() = 0;
    /// Any frame, or none when there is no such frame or it cannot be read. Leaves the cursor alone.
    [[nodiscard]] virtual platform::Texture TryReadFrame(int index) = 0;
};

} // namespace quorvane
