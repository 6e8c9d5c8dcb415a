// Video colours made for the wider primaries of BT.2020 or of P3, for the curve of sRGB, or for a display of high
// dynamic range, brought to BT.709's primaries and standard range, which the screen and the networks take every picture
// to have. For this layer only.
#pragma once

#include "platform/image/Texture.h"
#include "platform/video/FFmpeg.h"

#include <cstdint>
#include <span>

namespace quorvane::platform::Primaries {

/// The primaries that a picture's colours are made for: BT.709's, BT.2020's, or P3's with the white of daylight (D65),
/// as Display P3 has them, or with the white of cinema projectors.
enum class Gamut { Bt709, Bt2020, P3, CinemaP3 };

/// How a picture's values stand for light: as on a display of gamma 2.4, by the curve of sRGB, or by one of the two
/// curves of high dynamic range, hybrid log-gamma (HLG) or the perceptual quantiser (PQ).
enum class Transfer { Standard, Srgb, Hlg, Pq };

/// What a picture's colours need before they can be shown as BT.709's.
struct Colours {
    Gamut Primaries = Gamut::Bt709;
    Transfer Light = Transfer::Standard;

    /// Whether they need ToBt709 at all.
    [[nodiscard]] bool AreConverted() const { return Primaries != Gamut::Bt709 || Light != Transfer::Standard; }
    friend bool operator==(const Colours&, const Colours&) = default;
};

/// From the picture's tags. A transfer of high dynamic range comes with BT.2020's primaries unless the picture names
/// BT.709's or P3's. The transfers of standard range (BT.709's, BT.601's, BT.2020's, or none named) and sRGB's come
/// with the primaries named, BT.709's for any others; any other transfer leaves the picture as it is.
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
/// - BT.2020's and P3's primaries become BT.709's by the standards' conversion; P3 with the white of cinema projectors
///   is first brought to daylight's white, so that its white stays white;
/// - high dynamic range is shown as the standards that pair it with standard range advise: its reference white of
///   203 cd/m² (HLG's on a display of 1,000 cd/m²) stands for standard range's white; light up to a knee below it is
///   kept, and light above the knee is rolled off towards white by a smooth curve, so that highlights keep their
///   shading instead of clipping.
void ToBt709(Colours colours, const WideRow& row, std::span<Pixel> pixels);

} // namespace quorvane::platform::Primaries
