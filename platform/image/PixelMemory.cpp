#include "platform/image/PixelMemory.h"

#include "platform/image/PageMapping.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <limits>
#include <new>

namespace quorvane::platform {

namespace {

std::size_t RoundedUp(std::size_t bytes, std::size_t page) {
    return (bytes + page - 1) / page * page;
}

/// Whole large pages, the first aligned to one.
PageMapping OnLargePages(std::size_t bytes) {
    const std::size_t length = RoundedUp(bytes, LargePage);
    // A mapping does not start on a large page by itself: one page more is asked for and cut off around the aligned
    // part.
    void* mapped = mmap(nullptr, length + LargePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        return {};
    auto* const start = static_cast<std::uint8_t*>(mapped);
    const std::size_t before = (LargePage - reinterpret_cast<std::uintptr_t>(start) % LargePage) % LargePage;
    if (before > 0)
        munmap(start, before);
    munmap(start + before + length, LargePage - before);
    auto* const aligned = start + before;
    // Refused advice leaves small pages, which serve as well, only slower to read.
    madvise(aligned, length, MADV_HUGEPAGE);
    return {aligned, length};
}

} // namespace

std::size_t PixelBytes(std::size_t count) {
    if (count > (std::numeric_limits<std::size_t>::max() - 2 * LargePage) / sizeof(Pixel))
        throw std::bad_alloc();
    return count * sizeof(Pixel);
}

std::size_t MappedLength(std::size_t bytes, PageSize size) {
    return RoundedUp(bytes, size == PageSize::Large ? LargePage : static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
}

PageMapping MapPages(std::size_t bytes, PageSize size) {
    if (size == PageSize::Large)
        return OnLargePages(bytes);
    const std::size_t length = MappedLength(bytes, size);
    void* mapped = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    return mapped == MAP_FAILED ? PageMapping{} : PageMapping{mapped, length};
}

void Unmap(const PageMapping& mapping) {
    munmap(mapping.Start, mapping.Length);
}

std::shared_ptr<Pixel[]> NewPixels(std::size_t count, PixelLife life) {
    const std::size_t bytes = PixelBytes(count);
    if (life == PixelLife::Picture && bytes >= LargePagesFrom) {
        if (const PageMapping mapping = MapPages(bytes, PageSize::Large); mapping.Start)
            return {static_cast<Pixel*>(mapping.Start), [mapping](Pixel*) { Unmap(mapping); }};
    }
    return std::make_shared_for_overwrite<Pixel[]>(count);
}

} // namespace quorvane::platform
