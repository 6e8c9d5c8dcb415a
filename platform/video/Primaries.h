// Video colours made for the wider primaries of BT.2020, or for a display of high dynamic range, brought to BT.709's
// primaries and standard range, which the screen and the networks take every picture to have. For this layer only.
#pragma once

#include "platform/image/Texture.h"
#include "platform/video/FFmpeg.h"

#include <cstdint>
#include <span>

namespace quorvane::platform::Primaries {

/// How a picture's values stand for light: as on a display of gamma 2.4, or by one of the two curves of high dynamic
/// range, hybrid log-gamma (HLG) or the perceptual quantiser (PQ).
enum class Transfer { Standard, Hlg, Pq };

/// What a picture's colours need before they can be shown as BT.709's.
struct Colours {
    /// Made for BT.2020's primaries.
    bool Bt2020 = false;
    Transfer Light = Transfer::Standard;

    /// Whether they need ToBt709 at all.
    [[nodiscard]] bool AreConverted() const { return Bt2020 || Light != Transfer::Standard; }
    friend bool operator==(const Colours&, const Colours&) = default;
};

/// From the picture's tags. A transfer of high dynamic range comes with BT.2020's primaries unless the picture names
/// BT.709's. Any other transfer is taken as standard only with BT.2020's primaries, and otherwise left as it is.
[[nodiscard]] Colours ColoursOf(const AVFrame& picture);

/// Values of 16 bits, one for each pixel of a row.
using WideSamples = std::span<const std::uint16_t>;

/// The red, green and blue values of a row, each as long as the row, and its alphas, none where it is opaque.
struct WideRow {
    WideSamples Red;
    WideSamples Green;
    WideSamples Blue;
    WideSamples Alpha;
};

/// Turns RGB values of these colours into the pixels that show them with BT.709's primaries, of the row's alphas,
/// through the light of a display of gamma 2.4, with what lies outside BT.709 clipped to it:
/// - BT.2020's primaries become BT.709's by the two standards' conversion;
/// - high dynamic range is shown as the standards that pair it with standard range advise: its reference white of
///   203 cd/m² (HLG's on a display of 1,000 cd/m²) stands for standard range's white; light up to a knee below it is
///   kept, and light above the knee is rolled off towards white by a smooth curve, so that highlights keep their
///   shading instead of clipping.
void ToBt709(Colours colours, const WideRow& row, std::span<Pixel> pixels);

} // namespace quorvane::platform::Primaries
