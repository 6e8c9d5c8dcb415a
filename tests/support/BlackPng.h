// PNG files that are small on disk and as large as anyone likes once decoded, as a hostile file may be.
#pragma once

#include <string>

namespace quorvane::test {

/// A valid 8-bit grey PNG of `width` x `height` black pixels, compressed as far as it goes: 16000 x 16000 takes about
/// 250 KB, and 256 MB once decoded.
[[nodiscard]] std::string BlackPng(int width, int height);

} // namespace quorvane::test
