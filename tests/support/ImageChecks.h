// Comparing images in tests, and printing the core's value types when a comparison fails.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <utility>

namespace quorvane {

// GoogleTest finds these overloads through the namespace of their argument, so they must stay in
// the namespace of the value types.
inline void PrintTo(Vec2 value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(Vec2i value, std::ostream* out) {
    *out << value.ToString();
}
inline void PrintTo(Rgba32 value, std::ostream* out) {
    *out << value.ToString();
}

inline Rgba32 PixelFromTop(const FaceImage& image, int x, int topLeftY) {
    return image.RowFromTop(topLeftY)[x];
}

inline int CountPixels(const FaceImage& image, Rgba32 color) {
    return static_cast<int>(std::ranges::count(image.Pixels(), color));
}

// On failure the message gives the differing size, or the first differing pixel with its actual
// and expected colours.
inline testing::AssertionResult SameImage(const FaceImage& actual, const FaceImage& expected) {
    // Must come first: the pixels are compared as one flat run, in which a 2 x 3 and a 3 x 2 image
    // could look equal.
    if (actual.Width() != expected.Width() || actual.Height() != expected.Height())
        return testing::AssertionFailure() << "the size is " << actual.Width() << " x " << actual.Height();
    const auto [got, wanted] = std::ranges::mismatch(actual.Pixels(), expected.Pixels());
    if (got == actual.Pixels().end())
        return testing::AssertionSuccess();
    // The flat index gives the position back: in an image 5 wide, index 7 is column 2 of row 1.
    const auto index = got - actual.Pixels().begin();
    return testing::AssertionFailure() << "column " << index % actual.Width() << " of buffer row "
                                       << index / actual.Width() << " is " << got->ToString() << ", not "
                                       << wanted->ToString();
}

/// The smallest box, in top-left pixels and with both corners included, around the pixels of one colour.
inline std::pair<Vec2i, Vec2i> BoundsOfColor(const FaceImage& image, Rgba32 color) {
    // Starts inside out, so that the first match sets both corners. A colour that does not occur
    // returns this start: (width, height) and (-1, -1).
    Vec2i min(image.Width(), image.Height()), max(-1, -1);
    for (int y = 0; y < image.Height(); ++y) {
        for (int x = 0; x < image.Width(); ++x) {
            if (PixelFromTop(image, x, y) == color) {
                min = {std::min(min.X, x), std::min(min.Y, y)};
                // Rows are visited downwards, so the current y is already the largest. Matches at
                // (3, 1) and then (2, 4) give the corners (2, 1) and (3, 4).
                max = {std::max(max.X, x), y};
            }
        }
    }
    return {min, max};
}

} // namespace quorvane
