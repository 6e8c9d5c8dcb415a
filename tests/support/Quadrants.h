// A picture of four colours, which shows at once how it was turned and whether its colours survived.
#pragma once

#include "harness/TestVideo.h"

#include <map>
#include <string>

namespace quorvane::test {

/// Strong enough to tell BT.601 from BT.709, and clear of 0 and 255, where clipping would hide a wrong range.
inline const std::map<char, platform::Pixel> QuadrantColors{
    {'R', {220, 40, 30, 255}}, {'G', {30, 200, 50, 255}}, {'B', {40, 50, 210, 255}}, {'S', {224, 172, 140, 255}}};

/// Red and green above blue and a skin tone: "RGBS".
inline platform::Texture Quadrants(int width, int height) {
    return Painted(width, height,
                   [&](int x, int y) { return QuadrantColors.at("RGBS"[2 * y / height * 2 + 2 * x / width]); });
}

/// The colours of the four corner pixels in reading order, with '?' for one that is off by more than rounding.
inline std::string CornersOf(const platform::Texture& picture) {
    constexpr int Tolerance = 4;
    std::string corners = "????";
    for (int corner = 0; picture && corner < 4; ++corner) {
        const platform::Pixel pixel =
            PixelFromTop(picture, corner % 2 * (picture.Width() - 1), corner / 2 * (picture.Height() - 1));
        for (const auto& [name, color] : QuadrantColors) {
            if (ColorDistance(pixel, color) <= Tolerance)
                corners[corner] = name;
        }
    }
    return corners;
}

} // namespace quorvane::test
