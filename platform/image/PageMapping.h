// Pictures' memory taken from the system by whole pages. For this layer only.
#pragma once

#include <cstddef>

namespace quorvane::platform {

/// Pages of their own, which malloc never sees.
struct PageMapping {
    void* Start = nullptr;
    std::size_t Length = 0;
};

/// The bytes of `count` pixels. Throws std::bad_alloc where they, rounded up to whole large pages and one more, could
/// not be counted.
[[nodiscard]] std::size_t PixelBytes(std::size_t count);

/// Large pages are whole pages of LargePage bytes, the first aligned to one and advised for the system's large pages.
enum class PageSize { Small, Large };

/// The length of the mapping that MapPages gives for `bytes`.
[[nodiscard]] std::size_t MappedLength(std::size_t bytes, PageSize size);

/// Pages of that size for `bytes`, or none where the system has no memory to map.
[[nodiscard]] PageMapping MapPages(std::size_t bytes, PageSize size);

void Unmap(const PageMapping& mapping);

} // namespace quorvane::platform
