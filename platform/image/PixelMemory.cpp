#include "platform/image/PixelMemory.h"

#include <sys/mman.h>

#include <cstdint>
#include <limits>
#include <new>

namespace quorvane::platform {

namespace {

/// Whole large pages of their own, returned to the system when released, or none where it has no memory to map.
std::shared_ptr<Pixel[]> OnLargePages(std::size_t bytes) {
    const std::size_t length = (bytes + LargePage - 1) / LargePage * LargePage;
    // A mapping does not start on a large page by itself: one page more is asked for and cut off around the aligned
    // part.
    void* mapped = mmap(nullptr, length + LargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return nullptr;
    auto* const start = static_cast<std::uint8_t*>(mapped);
    const std::size_t before = (LargePage - reinterpret_cast<std::uintptr_t>(start) % LargePage) % LargePage;
    if (before > 0)
        munmap(start, before);
    munmap(start + before + length, LargePage - before);
    auto* const aligned = start + before;
    // Refused advice leaves small pages, which serve as well, only slower to read.
    madvise(aligned, length, MADV_HUGEPAGE);
    return {reinterpret_cast<Pixel*>(aligned), [length](Pixel* pixels) { munmap(pixels, length); }};
}

} // namespace

std::shared_ptr<Pixel[]> NewPixels(std::size_t count, PixelLife life) {
    // No memory holds so many, and their bytes, rounded up to whole large pages and one more, could not be counted.
    if (count > (std::numeric_limits<std::size_t>::max() - 2 * LargePage) / sizeof(Pixel))
        throw std::bad_alloc();
    const std::size_t bytes = count * sizeof(Pixel);
    if (life == PixelLife::Picture && bytes >= LargePagesFrom) {
        if (std::shared_ptr<Pixel[]> pixels = OnLargePages(bytes))
            return pixels;
    }
    return std::make_shared_for_overwrite<Pixel[]>(count);
}

} // namespace quorvane::platform
