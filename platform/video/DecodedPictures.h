// Where a decoder puts its pictures. For this layer only.
#pragma once

#include "platform/image/FrameMemory.h"
#include "platform/video/FFmpeg.h"

namespace quorvane::platform {

/// Has `codec`, before it is opened, decode into memory that `memory` gives, in planes laid out and padded as FFmpeg's
/// own; a codec that cannot decode into memory it is given keeps FFmpeg's. `memory` must outlive the codec, not its
/// pictures. Its decoding threads made their pictures in their own malloc arenas, which kept their memory after them.
void DecodeInto(AVCodecContext& codec, FrameMemory& memory);

} // namespace quorvane::platform
