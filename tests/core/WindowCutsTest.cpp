// The landmark network's windows against a cut by their definition, one window pixel and one channel at a time:
// the fast cut must give the same bits, whatever it shares out or does side by side.
#include "core/detect/ImageTensor.h"
#include "tests/core/CoreTest.h"

#include <bit>
#include <cmath>
#include <numbers>
#include <random>

namespace quorvane {
namespace {

/// The photo pixels [First, First + Weights.size()) that one window position averages along an axis.
struct Taps {
    int First = 0;
    std::vector<float> Weights;
};

/// Each photo pixel counts with the share of the window pixel's footprint, at least a pixel wide, that it covers.
Taps TapsOf(int i, float scale, float offset, int photoSize) {
    const double half = std::max(0.5 / scale, 0.5);
    const double centre = (i - static_cast<double>(offset)) / scale;
    Taps taps{std::max(static_cast<int>(std::floor(centre - half + 0.5)), 0), {}};
    for (int j = taps.First; j <= std::min(static_cast<int>(std::ceil(centre + half - 0.5)), photoSize - 1); ++j) {
        const double from = std::clamp(j - 0.5 - centre, -half, half), to = std::clamp(j + 0.5 - centre, -half, half);
        taps.Weights.push_back(static_cast<float>((to - from) / (2 * half)));
    }
    return taps;
}

/// Planes of the unturned window: down each column of the footprint first, then across, in the order that fixes
/// every rounding.
std::vector<float> PlainArea(const FaceImage& photo, float scale, Vec2 offset, int side) {
    const std::size_t plane = static_cast<std::size_t>(side) * side;
    std::vector<float> tensor(3 * plane, 0.0f);
    for (int row = 0; row < side; ++row) {
        const Taps down = TapsOf(row, scale, offset.Y, photo.Height());
        for (int column = 0; column < side; ++column) {
            const Taps across = TapsOf(column, scale, offset.X, photo.Width());
            for (int channel = 0; channel < 3; ++channel) {
                float sum = 0;
                for (std::size_t i = 0; i < across.Weights.size() && !down.Weights.empty(); ++i) {
                    float blended = 0;
                    for (std::size_t k = 0; k < down.Weights.size(); ++k) {
                        const Rgba32 pixel = photo.Row(down.First + static_cast<int>(k))[across.First + i];
                        blended += down.Weights[k] * static_cast<float>(std::array{pixel.R, pixel.G, pixel.B}[channel]);
                    }
                    sum += across.Weights[i] * blended;
                }
                tensor[channel * plane + static_cast<std::size_t>(side - 1 - row) * side + column] = sum / 255;
            }
        }
    }
    return tensor;
}

/// The turned window: `fine` x `fine` points of each window pixel, turned back into an unturned window `fine` times
/// as dense that holds it, each interpolated there between four grid pixels.
std::vector<float> PlainTurned(const FaceImage& photo, float scale, Vec2 centre, float angle, int side, int fine) {
    const auto offsetFor = [&](float gridScale, int gridSide) {
        const float middle = static_cast<float>(gridSide) / 2;
        return Vec2(middle - 0.5f, middle - 0.5f) + (Vec2(0.5f, 0.5f) - centre) * gridScale;
    };
    if (angle == 0)
        return PlainArea(photo, scale, offsetFor(scale, side), side);
    const float cos = std::cos(angle), sin = std::sin(angle);
    const int gridSide =
        2 * (static_cast<int>(std::ceil(static_cast<float>(fine * side) * (std::abs(cos) + std::abs(sin)) / 2)) + 1);
    const float gridScale = static_cast<float>(fine) * scale;
    const std::vector<float> grid = PlainArea(photo, gridScale, offsetFor(gridScale, gridSide), gridSide);
    const auto gridAt = [&](int channel, int bottom, float left) {
        return grid.data() + channel * gridSide * gridSide + (gridSide - 1 - bottom) * gridSide +
               static_cast<int>(left);
    };
    const std::size_t plane = static_cast<std::size_t>(side) * side;
    std::vector<float> tensor(3 * plane);
    const auto along = [&](int i, int a) {
        return (static_cast<float>(i) + (static_cast<float>(a) + 0.5f) / static_cast<float>(fine) -
                static_cast<float>(side) / 2) *
               static_cast<float>(fine);
    };
    const float gridMiddle = static_cast<float>(gridSide) / 2;
    for (int row = 0; row < side; ++row) {
        for (int column = 0; column < side; ++column) {
            for (int channel = 0; channel < 3; ++channel) {
                float sum = 0;
                for (int a = 0; a < fine; ++a) {
                    for (int b = 0; b < fine; ++b) {
                        const float x = along(column, a), y = along(row, b);
                        const float u = gridMiddle + cos * x + sin * y - 0.5f;
                        const float v = gridMiddle - sin * x + cos * y - 0.5f;
                        const float left = std::floor(u), bottom = std::floor(v);
                        const float* lower = gridAt(channel, static_cast<int>(bottom), left);
                        const float* upper = gridAt(channel, static_cast<int>(bottom) + 1, left);
                        const float below = lower[0] + (u - left) * (lower[1] - lower[0]);
                        const float above = upper[0] + (u - left) * (upper[1] - upper[0]);
                        sum += below + (v - bottom) * (above - below);
                    }
                }
                tensor[channel * plane + static_cast<std::size_t>(side - 1 - row) * side + column] =
                    sum / static_cast<float>(fine * fine);
            }
        }
    }
    return tensor;
}

std::vector<std::uint32_t> Bits(const std::vector<float>& values) {
    std::vector<std::uint32_t> bits;
    bits.reserve(values.size());
    for (const float value : values)
        bits.push_back(std::bit_cast<std::uint32_t>(value));
    return bits;
}

FaceImage Noise(int width, int height) {
    std::mt19937 random(width * 31 + height);
    FaceImage photo = FaceImage::Uninitialized(width, height);
    for (Rgba32& pixel : photo.Pixels())
        pixel = std::bit_cast<Rgba32>(static_cast<std::uint32_t>(random()));
    return photo;
}

TEST(WindowCuts, GiveTheBitsOfTheirDefinitionOverOddSizesAndTurns) {
    const struct {
        int Width, Height;
        float Scale;
        Vec2 Centre;
        float Degrees;
        int Side, Fine;
    } cases[] = {
        {97, 61, 0.37f, {48.3f, 30.9f}, 0, 23, 2},     // shrunk, unturned
        {97, 61, 0.9f, {48.3f, 30.9f}, 0, 64, 2},      // unturned, in several bands a thread
        {97, 61, 0.37f, {48.3f, 30.9f}, 3.5f, 23, 2},  // a slight lean, as a face in a photo has
        {97, 61, 0.37f, {48.3f, 30.9f}, -3.5f, 23, 1}, // one point a pixel, as a followed video window
        {61, 97, 2.6f, {20.2f, 70.7f}, 41, 31, 2},     // magnified, turned far
        {97, 61, 1.7f, {40.1f, 20.6f}, -8, 40, 2},     // magnified, a lean whose bands each cut the rows they read
        {97, 61, 0.37f, {48.3f, 30.9f}, 14, 40, 2},    // a lean that takes fewer bands than threads
        {61, 97, 1, {1.5f, 96.5f}, -90, 17, 1},        // a quarter turn about a corner, mostly off the photo
        {53, 53, 0.11f, {26.5f, 26.5f}, 177, 9, 3},    // nearly upside down, many photo pixels a window pixel
        {5, 3, 0.5f, {2.5f, 1.5f}, 12, 1, 2},          // a single pixel of a photo smaller than its footprint
        {80, 40, 0.7f, {300, -200}, 20, 15, 2},        // nowhere near the photo: black
    };
    for (const auto& c : cases) {
        const FaceImage photo = Noise(c.Width, c.Height);
        const float angle = c.Degrees * std::numbers::pi_v<float> / 180;
        const auto expected = Bits(PlainTurned(photo, c.Scale, c.Centre, angle, c.Side, c.Fine));
        BandsBackwards bands(4);
        for (Parallel* parallel : std::initializer_list<Parallel*>{nullptr, &bands})
            EXPECT_EQ(Bits(TurnedWindowTensor(photo, c.Scale, c.Centre, angle, c.Side, c.Fine, parallel)), expected)
                << c.Width << " x " << c.Height << " at " << c.Degrees << " degrees" << (parallel ? " in bands" : "");
    }
}

TEST(WindowCuts, RefuseATurnedWindowWhoseGridTheyCannotCount) {
    EXPECT_THROW(static_cast<void>(TurnedWindowTensor(Noise(8, 8), 1, {4, 4}, 0.3f, 20000, 2)), std::length_error);
}

} // namespace
} // namespace quorvane
