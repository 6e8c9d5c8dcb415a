#include "platform/image/FrameMemory.h"

#include "platform/image/PageMapping.h"
#include "platform/image/PixelMemory.h"

#include <algorithm>
#include <limits>
#include <mutex>
#include <new>
#include <vector>

namespace quorvane::platform {

/// The released frames, which the frames' deleters reach after the FrameMemory has gone.
struct FrameMemory::Shelf {
    std::mutex Mutex;
    /// Of any lengths: a decoder's planes differ in size.
    std::vector<PageMapping> Free;
    bool Open = true;

    /// Keeps the frame for the next of its length, unless the stream has ended.
    void Put(const PageMapping& frame) {
        {
            const std::scoped_lock lock(Mutex);
            if (Open) {
                Free.push_back(frame);
                return;
            }
        }
        Unmap(frame);
    }

    /// A kept frame of this length, or none.
    PageMapping Take(std::size_t length) {
        const std::scoped_lock lock(Mutex);
        const auto kept = std::ranges::find(Free, length, &PageMapping::Length);
        if (kept == Free.end())
            return {};
        const PageMapping frame = *kept;
        *kept = Free.back();
        Free.pop_back();
        return frame;
    }

    void Close() {
        std::vector<PageMapping> kept;
        {
            const std::scoped_lock lock(Mutex);
            Open = false;
            kept.swap(Free);
        }
        for (const PageMapping& frame : kept)
            Unmap(frame);
    }
};

FrameMemory::FrameMemory() : _shelf(std::make_shared<Shelf>()) {}

FrameMemory::~FrameMemory() {
    _shelf->Close();
}

std::shared_ptr<std::uint8_t[]> FrameMemory::NewBytes(std::size_t bytes) {
    // Rounded up to whole large pages and one more, they could not be counted.
    if (bytes == 0 || bytes > std::numeric_limits<std::size_t>::max() - 2 * LargePage)
        throw std::bad_alloc();
    // Small pages, as malloc's were: on large pages a video's frames were analysed no faster.
    PageMapping frame = _shelf->Take(MappedLength(bytes, PageSize::Small));
    if (!frame.Start)
        frame = MapPages(bytes, PageSize::Small);
    if (!frame.Start)
        throw std::bad_alloc();
    return {static_cast<std::uint8_t*>(frame.Start), [shelf = _shelf, frame](std::uint8_t*) { shelf->Put(frame); }};
}

std::shared_ptr<Pixel[]> FrameMemory::NewFrame(std::size_t count) {
    std::shared_ptr<std::uint8_t[]> bytes = NewBytes(PixelBytes(count));
    auto* const first = reinterpret_cast<Pixel*>(bytes.get());
    return {std::move(bytes), first};
}

} // namespace quorvane::platform
