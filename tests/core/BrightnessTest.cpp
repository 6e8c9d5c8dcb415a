// Where the lights' small reflections are taken out of the photo's brightness, and nothing else.
#include "core/detect/Brightness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace quorvane {
namespace {

/// Each value of a plane of `width` × `height` the least (with `most` the greatest) of those in the square of
/// (2 `radius` + 1) about it that lie in the plane: the opening as it is defined, square by square.
std::vector<float> OverSquares(const std::vector<float>& values, int width, int height, int radius, bool most) {
    std::vector<float> picked(values.size());
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            float chosen = values[static_cast<std::size_t>(y) * width + x];
            for (int v = std::max(0, y - radius); v <= std::min(height - 1, y + radius); ++v) {
                for (int u = std::max(0, x - radius); u <= std::min(width - 1, x + radius); ++u) {
                    const float value = values[static_cast<std::size_t>(v) * width + u];
                    chosen = most ? std::max(chosen, value) : std::min(chosen, value);
                }
            }
            picked[static_cast<std::size_t>(y) * width + x] = chosen;
        }
    }
    return picked;
}

TEST(Brightness, TakingOutTheHighlightsOpensEveryPixelAsItsOwnSquareDoesUpToThePlanesEdge) {
    // A noisy picture with bright spots of every size; planes wider and narrower than the square, which at the edge
    // holds only the plane's own pixels.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> level(0, 160);
    FaceImage photo = FaceImage::Uninitialized(120, 90);
    for (Rgba32& pixel : photo.Pixels()) {
        const auto value = static_cast<std::uint8_t>(level(random));
        pixel = Rgba32(value, value, value, 255);
    }
    for (int spot = 0; spot < 30; ++spot) {
        const int x = level(random) % 110, y = level(random) % 80, size = 1 + spot % 9;
        for (int v = y; v < std::min(90, y + size); ++v)
            for (int u = x; u < std::min(120, x + size); ++u)
                photo.RowFromTop(v)[u] = Rgba32(250, 250, 250, 255);
    }
    struct Case {
        Vec2 Reach;
        int Radius;
    };
    for (const Case c : {Case{{30, 25}, 1}, Case{{30, 25}, 2}, Case{{30, 25}, 5}, Case{{30, 25}, 12}, Case{{3, 20}, 12},
                         Case{{20, 0.5f}, 4}}) {
        SCOPED_TRACE(testing::Message() << "reach " << c.Reach.X << " × " << c.Reach.Y << ", radius " << c.Radius);
        const Vec2 centre(60, 45);
        const Brightness plain(photo, centre, c.Reach, 1);
        Brightness opened = plain;
        opened.RemoveSmallHighlights(c.Radius);
        // The plane's pixels, as Brightness lays them out from its top-left corner.
        const int left = static_cast<int>(std::floor(centre.X - c.Reach.X));
        const int top = static_cast<int>(std::floor(centre.Y - c.Reach.Y));
        const int width = static_cast<int>(std::ceil(2 * c.Reach.X)) + 2;
        const int height = static_cast<int>(std::ceil(2 * c.Reach.Y)) + 2;
        std::vector<float> values;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                values.push_back(plain.Sample(Vec2(static_cast<float>(left + x), static_cast<float>(top + y))));
        const auto expected =
            OverSquares(OverSquares(values, width, height, c.Radius, false), width, height, c.Radius, true);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const float value = opened.Sample(Vec2(static_cast<float>(left + x), static_cast<float>(top + y)));
                wrong += value != expected[static_cast<std::size_t>(y) * width + x];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
} // namespace quorvane
