// How the photo's brightness is averaged about each pixel and read between them, and where the lights' small
// reflections are taken out of it.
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

/// A grey picture each of whose pixels is drawn from `level`.
FaceImage Noisy(int width, int height, std::uniform_int_distribution<int>& level, std::mt19937& random) {
    FaceImage photo = FaceImage::Uninitialized(width, height);
    for (Rgba32& pixel : photo.Pixels()) {
        const auto value = static_cast<std::uint8_t>(level(random));
        pixel = Rgba32(value, value, value, 255);
    }
    return photo;
}

TEST(Brightness, EachPixelIsTheMeanOfItsSquareWithThePhotosEdgeContinued) {
    // A colour picture, so that each channel's share shows; planes inside it and over each of its corners.
    std::mt19937 random(9);
    std::uniform_int_distribution<int> level(0, 255);
    FaceImage photo = FaceImage::Uninitialized(37, 29);
    for (Rgba32& pixel : photo.Pixels()) {
        pixel = Rgba32(static_cast<std::uint8_t>(level(random)), static_cast<std::uint8_t>(level(random)),
                       static_cast<std::uint8_t>(level(random)), 255);
    }
    const auto brightness = [&](int x, int y) {
        const Rgba32 pixel = photo.RowFromTop(std::clamp(y, 0, 28))[std::clamp(x, 0, 36)];
        return 0.299 * pixel.R + 0.587 * pixel.G + 0.114 * pixel.B;
    };
    for (const int blur : {1, 2, 4}) {
        for (const Vec2 centre : {Vec2(18, 14), Vec2(1, 2), Vec2(35, 27), Vec2(2, 26)}) {
            SCOPED_TRACE(testing::Message() << "blur " << blur << ", about " << centre.X << ", " << centre.Y);
            const Brightness plane(photo, centre, Vec2(6, 5), blur);
            int wrong = 0;
            for (int y = static_cast<int>(centre.Y) - 5; y <= static_cast<int>(centre.Y) + 6; ++y) {
                for (int x = static_cast<int>(centre.X) - 6; x <= static_cast<int>(centre.X) + 7; ++x) {
                    double sum = 0;
                    for (int v = -blur; v <= blur; ++v)
                        for (int u = -blur; u <= blur; ++u)
                            sum += brightness(x + u, y + v);
                    wrong += std::abs(plane.Pixel(x, y) - sum / ((2 * blur + 1) * (2 * blur + 1))) > 1e-3;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

TEST(Brightness, TakingOutTheHighlightsOpensEveryPixelAsItsOwnSquareDoesUpToThePlanesEdge) {
    // A noisy picture with bright spots of every size; planes wider and narrower than the square, which at the edge
    // holds only the plane's own pixels.
    std::mt19937 random(5);
    std::uniform_int_distribution<int> level(0, 160);
    FaceImage photo = Noisy(120, 90, level, random);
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
                values.push_back(plain.Pixel(left + x, top + y));
        const auto expected =
            OverSquares(OverSquares(values, width, height, c.Radius, false), width, height, c.Radius, true);
        int wrong = 0;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const float value = opened.Pixel(left + x, top + y);
                wrong += value != expected[static_cast<std::size_t>(y) * width + x];
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Brightness, TakingOutTheHighlightsOpensEveryPixelExactlyOnPlanesOfEverySize) {
    // Unblurred noise, whose many ties and bright single pixels show a value taken from the wrong square or from
    // beyond the plane's edge; planes of odd and even sizes, down to narrower and lower than the square, each about a
    // point inside the photo or over one of its corners.
    std::mt19937 random(11);
    std::uniform_int_distribution<int> level(0, 255), halfPixels(0, 25), radii(1, 4), place(0, 59);
    const FaceImage photo = Noisy(60, 50, level, random);
    for (int plane = 0; plane < 300; ++plane) {
        const Vec2 reach(static_cast<float>(halfPixels(random)) / 2, static_cast<float>(halfPixels(random)) / 2);
        const Vec2 centre(static_cast<float>(place(random)), static_cast<float>(place(random) % 50));
        const int radius = radii(random);
        const Brightness plain(photo, centre, reach, 0);
        Brightness opened = plain;
        opened.RemoveSmallHighlights(radius);
        const int left = static_cast<int>(std::floor(centre.X - reach.X));
        const int top = static_cast<int>(std::floor(centre.Y - reach.Y));
        const int width = static_cast<int>(std::ceil(2 * reach.X)) + 2;
        const int height = static_cast<int>(std::ceil(2 * reach.Y)) + 2;
        std::vector<float> values;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                values.push_back(plain.Pixel(left + x, top + y));
        const auto expected =
            OverSquares(OverSquares(values, width, height, radius, false), width, height, radius, true);
        int wrong = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                wrong += opened.Pixel(left + x, top + y) != expected[static_cast<std::size_t>(y) * width + x];
        EXPECT_EQ(wrong, 0) << width << " × " << height << ", radius " << radius;
    }
}

TEST(Brightness, ASampleAndItsSlopeChangeSmoothlyAcrossThePixelsEdges) {
    // A noisy picture, where read linearly the slope would change at every pixel's middle by about as much as it is.
    // Each point lies on a pixel's middle or on its edge along one axis, wherever the reading could bend, and between
    // pixels along the other; they reach beyond the plane, where its edge continues.
    std::mt19937 random(3);
    std::uniform_int_distribution<int> level(0, 200);
    const Brightness plane(Noisy(40, 40, level, random), Vec2(20, 20), Vec2(8, 8), 1);
    constexpr float step = 1.0f / 64;
    double jumps = 0, slopes = 0;
    for (int row = 0; row < 4; ++row) {
        for (int k = 0; k < 44; ++k) {
            const float x = 10 + 0.5f * static_cast<float>(k), y = 14.2f + 0.37f * static_cast<float>(row);
            for (const Vec2 along : {Vec2(1, 0), Vec2(0, 1)}) {
                const Vec2 edge = along.X > 0 ? Vec2(x, y) : Vec2(y, x);
                const float here = plane.Sample(edge);
                const float before = (here - plane.Sample(edge - along * step)) / step;
                const float after = (plane.Sample(edge + along * step) - here) / step;
                jumps += std::abs(after - before);
                slopes += std::abs(after) + std::abs(before);
            }
        }
    }
    EXPECT_LT(jumps, 0.05 * slopes / 2);

    // Brightness that rises evenly across and down reads as exactly that between the pixels.
    FaceImage ramp = FaceImage::Uninitialized(40, 40);
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 40; ++x) {
            const auto value = static_cast<std::uint8_t>(2 * x + 3 * y);
            ramp.RowFromTop(y)[x] = Rgba32(value, value, value, 255);
        }
    }
    const Brightness even(ramp, Vec2(20, 20), Vec2(10, 10), 1);
    for (const Vec2 point : {Vec2(15.3f, 22.8f), Vec2(20, 20), Vec2(11.1f, 28.6f), Vec2(24.75f, 12.5f)})
        EXPECT_NEAR(even.Sample(point), 2 * point.X + 3 * point.Y, 1e-3f) << point.X << ", " << point.Y;
}

/// The white of an eye between its lids, a bright band 4 pixels high on darker skin, with a light's small reflection
/// on it, `down` pixels below its place; each pixel the mean over its area, as a camera sees it.
FaceImage EyeShiftedDown(float down) {
    constexpr int size = 60, fine = 8;
    FaceImage photo = FaceImage::Uninitialized(size, size);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int sum = 0;
            for (int v = 0; v < fine; ++v) {
                for (int u = 0; u < fine; ++u) {
                    const double across = x + (u + 0.5) / fine - 30, below = y + (v + 0.5) / fine - 30 - down;
                    const bool reflection = std::hypot(across - 1.5, below + 1.8) < 1.1;
                    sum += reflection ? 250 : std::abs(below) < 2 && std::abs(across) < 10 ? 200 : 40;
                }
            }
            const auto value = static_cast<std::uint8_t>((sum + fine * fine / 2) / (fine * fine));
            photo.RowFromTop(y)[x] = Rgba32(value, value, value, 255);
        }
    }
    return photo;
}

TEST(Brightness, TakingOutTheHighlightsBetweenPixelsFollowsAShiftOfPartOfAPixel) {
    // The band is narrower than the square (5 pixels), so the opening cuts it down to where the square last fits
    // under it, and the reflection with it. Read down the eye's middle at points that move with it, over shifts of an
    // eighth of a pixel, each point's brightness should stay as it was: squares of whole pixels cut the band lower
    // or higher as it passes from one pixel to the next, and spread each point by 5.8 levels on average.
    constexpr int shifts = 8, half = 6, points = 2 * half + 1;
    std::vector<std::vector<float>> read(points);
    for (int k = 0; k < shifts; ++k) {
        const float down = static_cast<float>(k) / shifts;
        Brightness plane(EyeShiftedDown(down), Vec2(30, 30 + down), Vec2(14, 14), 1);
        plane.RemoveSmallHighlightsBetweenPixels(2);
        for (int p = 0; p < points; ++p)
            read[p].push_back(plane.Sample(Vec2(30, 30 + down + 0.5f * static_cast<float>(p - half))));
    }
    double spread = 0;
    for (const std::vector<float>& values : read) {
        double mean = 0, squares = 0;
        for (const float value : values)
            mean += value / shifts;
        for (const float value : values)
            squares += (value - mean) * (value - mean) / shifts;
        spread += std::sqrt(squares) / points;
    }
    EXPECT_LT(spread, 4.0);
}

TEST(Brightness, TakingOutTheHighlightsBetweenPixelsLeavesBroadAndDarkDetails) {
    // Details on an even grey, each read at its middle: one narrower than the square (7 pixels across) is cut down to
    // the grey about it, one broader than it and every dark one are left as they were.
    struct Case {
        int Size;
        std::uint8_t Level;
        bool Removed;
    };
    for (const Case c :
         {Case{2, 250, true}, Case{3, 250, true}, Case{12, 250, false}, Case{2, 20, false}, Case{5, 20, false}}) {
        SCOPED_TRACE(testing::Message() << "a square of " << c.Size << " at " << int{c.Level});
        FaceImage photo = FaceImage::Uninitialized(60, 60);
        for (int y = 0; y < 60; ++y) {
            for (int x = 0; x < 60; ++x) {
                const bool inside = x >= 30 && x < 30 + c.Size && y >= 31 && y < 31 + c.Size;
                const std::uint8_t value = inside ? c.Level : 120;
                photo.RowFromTop(y)[x] = Rgba32(value, value, value, 255);
            }
        }
        const Brightness plain(photo, Vec2(30, 30), Vec2(15, 15), 1);
        Brightness opened = plain;
        opened.RemoveSmallHighlightsBetweenPixels(3);
        const Vec2 middle(30 + static_cast<float>(c.Size - 1) / 2, 31 + static_cast<float>(c.Size - 1) / 2);
        EXPECT_NEAR(opened.Sample(middle), c.Removed ? 120.0f : plain.Sample(middle), 1e-3f);
    }
}

} // namespace
} // namespace quorvane
