// Photos brought to the sRGB colours that the networks and the screen take every picture to be in. For this layer only.
#pragma once

#include <QByteArrayView>
#include <QColorSpace>
#include <QImage>

namespace quorvane::platform::ColourSpace {

/// The picture's colours as a viewer that follows its colour space shows them on an sRGB screen: a profile from a
/// phone's wide gamut, Adobe RGB or a linear or other gamma is converted, at the depth that the picture has. A picture
/// without a colour space, or with one that is sRGB in all but name, keeps its pixels: a gamma of 2.2 with sRGB's
/// primaries counts as sRGB, as most tools that write one mean it so.
void IntoSrgb(QImage& image);

/// The colour space of an embedded ICC profile; an invalid one where Qt cannot use the profile.
[[nodiscard]] QColorSpace OfIccProfile(QByteArrayView profile);

} // namespace quorvane::platform::ColourSpace
