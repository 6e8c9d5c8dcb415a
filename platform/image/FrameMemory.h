// The memory of a stream's frames, kept for the frames after them.
#pragma once

#include "platform/image/Texture.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace quorvane::platform {

/// Gives the frames of one stream, such as a video as it is decoded and converted, pages of their own, and a released
/// frame's pages to the next frame of their length. From malloc, frames of megabytes made on one thread and freed on
/// another stayed in the arenas of the threads that made them, and over a dozen imports of a video in one session
/// those held hundreds of megabytes that nothing used; a fresh mapping for each frame would instead have the system
/// clear its pages many times a second. It keeps no more than the stream once held at the same time, and that goes
/// back to the system with it.
class FrameMemory {
public:
    FrameMemory();
    /// Unmaps the memory kept, and that of the frames still in use as each is released.
    ~FrameMemory();
    FrameMemory(const FrameMemory&) = delete;
    FrameMemory& operator=(const FrameMemory&) = delete;

    /// Memory for `bytes` that the caller is about to write, released with the last copy of the pointer, on any thread.
    /// Any thread may call it. Throws std::bad_alloc where there is no memory for them.
    [[nodiscard]] std::shared_ptr<std::uint8_t[]> NewBytes(std::size_t bytes);
    /// The same for `count` pixels.
    [[nodiscard]] std::shared_ptr<Pixel[]> NewFrame(std::size_t count);

private:
    struct Shelf;
    std::shared_ptr<Shelf> _shelf;
};

} // namespace quorvane::platform
