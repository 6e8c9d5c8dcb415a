#include "host/image/FaceImageBridge.h"

#include "core/image/ImageUtils.h"
#include "platform/image/PixelMemory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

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

/// Pixels that differ from their neighbours in every byte, so that a row or pixel out of place shows.
platform::Texture Numbered(int width, int height) {
    std::vector<platform::Pixel> pixels(static_cast<std::size_t>(width) * height);
    for (std::size_t i = 0; i < pixels.size(); ++i)
        pixels[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8),
                     static_cast<std::uint8_t>(i >> 16), static_cast<std::uint8_t>(i * 7)};
    return {width, height, std::move(pixels)};
}

TEST(FaceImageBridge, CopiesATexturesPixelsAndLaysALargeOneOnLargePages) {
    // The large one takes 2 MB pages and a part of one more, which it must be able to use to its end.
    const struct {
        int Width;
        int Height;
        bool Large;
    } cases[] = {{3, 2, false}, {64, 48, false}, {1024, 1029, true}};
    for (const auto& [width, height, large] : cases) {
        const platform::Texture texture = Numbered(width, height);
        const FaceImage copy = FaceImageBridge::FromTexture(texture);
        ASSERT_EQ(copy.Width(), width);
        ASSERT_EQ(copy.Height(), height);
        const auto* first = reinterpret_cast<const platform::Pixel*>(copy.Pixels().data());
        EXPECT_NE(first, texture.Pixels().data()) << width;
        EXPECT_TRUE(std::equal(texture.Pixels().begin(), texture.Pixels().end(), first)) << width;
        EXPECT_TRUE(!large || reinterpret_cast<std::uintptr_t>(first) % platform::LargePage == 0) << width;
    }
}

TEST(FaceImageBridge, ImagesKnowWhatTheirTextureKnowsOfItsAlphas) {
    // What a decoder knew of a picture's alphas reaches the analysis, which then need not read the whole photo to lay
    // it on white, and the encoder of the copy that is stored.
    const std::vector<platform::Pixel> pixels(6, {1, 2, 3, 255});
    for (const platform::Alphas alphas : {platform::Alphas::Opaque, platform::Alphas::Unknown}) {
        const bool known = alphas == platform::Alphas::Opaque;
        const platform::Texture texture(3, 2, pixels, alphas);
        const FaceImage view = FaceImageBridge::ViewOf(texture);
        EXPECT_EQ(view.IsKnownOpaque(), known);
        EXPECT_EQ(FaceImageBridge::FromTexture(texture).IsKnownOpaque(), known);
        EXPECT_EQ(FaceImageBridge::IntoTexture(view).IsOpaque(), known);
        EXPECT_EQ(FaceImageBridge::ToTexture(view).IsOpaque(), known);
        EXPECT_EQ(ImageUtils::OnWhite(view).Pixels().data(), view.Pixels().data()) << "opaque either way";
    }
    FaceImage written = FaceImageBridge::FromTexture(platform::Texture(3, 2, pixels, platform::Alphas::Opaque));
    written.Pixels()[4].A = 0;
    EXPECT_FALSE(written.IsKnownOpaque());
    EXPECT_EQ(ImageUtils::OnWhite(written).Pixels()[4], Rgba32(255, 255, 255, 255));
}

} // namespace
} // namespace quorvane
