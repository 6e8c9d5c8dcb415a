// Video colours made for the wider primaries of BT.2020 brought to BT.709's, which the screen and the networks take
// every picture to have. For this layer only.
#pragma once

#include "platform/image/Texture.h"
#include "platform/video/FFmpeg.h"

#include <cstdint>
#include <span>

namespace quorvane::platform::Primaries {

/// Whether the picture's RGB needs Bt2020ToBt709: it is tagged with BT.2020's primaries and a transfer of standard
/// dynamic range. Pictures of high dynamic range (PQ, HLG) would need their light mapped onto the screen's, and are
/// left as they are.
[[nodiscard]] bool AreWide(const AVFrame& picture);

/// The red, green and blue values of a row, of 16 bits, each as long as the row.
struct WideRow {
    std::span<const std::uint16_t> Red;
    std::span<const std::uint16_t> Green;
    std::span<const std::uint16_t> Blue;
};

/// Turns RGB values meant for BT.2020's primaries into the opaque pixels that show the same colours with BT.709's, as
/// the two standards' conversion does: through the light of a display of gamma 2.4, with what lies outside BT.709
/// clipped to it.
void Bt2020ToBt709(const WideRow& row, std::span<Pixel> pixels);

} // namespace quorvane::platform::Primaries
