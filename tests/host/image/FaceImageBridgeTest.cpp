#include "host/image/FaceImageBridge.h"

#include <gtest/gtest.h>

namespace quorvane {
namespace {

/// The picture as text, top row first; each pixel's red byte is its letter.
std::string Letters(const FaceImage& image) {
    std::string text;
    for (int y = 0; y < image.Height(); ++y) {
        text += y > 0 ? "/" : "";
        for (const Rgba32 pixel : image.RowFromTop(y))
            text += static_cast<char>(pixel.R);
    }
    return text;
}

const platform::Texture Frame(3, 2, {{'d'}, {'e'}, {'f'}, {'a'}, {'b'}, {'c'}});

TEST(FaceImageBridge, TurnsAndMirrorsCameraFrames) {
    const struct {
        int Angle;
        bool Flip;
        const char* Expected;
    } cases[] = {{0, false, "abc/def"},   {0, true, "cba/fed"},    {90, true, "da/eb/fc"},  {90, false, "fc/eb/da"},
                 {180, false, "fed/cba"}, {270, true, "cf/be/ad"}, {-90, true, "cf/be/ad"}, {45, false, "abc/def"},
                 {135, false, "fed/cba"}, {315, false, "abc/def"}};
    for (const auto& [angle, flip, expected] : cases)
        EXPECT_EQ(Letters(FaceImageBridge::FromCameraPixels(Frame.Pixels(), 3, 2, angle, flip)), expected) << angle;
}

TEST(FaceImageBridge, RotatesClockwise) {
    EXPECT_EQ(Letters(FaceImageBridge::FromTexture(FaceImageBridge::RotateCw90(Frame))), "da/eb/fc");
}

} // namespace
} // namespace quorvane
