// Rounding, resampling and clipping, against worked numbers and a pixel-by-pixel resize.
#include "core/image/ImageUtils.h"

#include "core/image/ColorUtils.h"
#include "core/image/MathHelpers.h"
#include "tests/core/CoreTest.h"

#include <climits>
#include <random>

namespace quorvane {
namespace {

using namespace ImageUtils;
using namespace MathHelpers;

// Seeding with width * height makes the picture repeatable: the same size gives the same pixels in
// each run, so a failure can be reproduced. Alpha is random too, so comparisons cover four
// channels.
FaceImage Noise(int width, int height) {
    std::mt19937 random(width * height);
    FaceImage image = FaceImage::Uninitialized(width, height);
    for (Rgba32& pixel : image.Pixels())
        pixel = std::bit_cast<Rgba32>(static_cast<std::uint32_t>(random()));
    return image;
}

/// Bilinear resizing by its definition, sharing no code with the fast one.
FaceImage PlainResize(const FaceImage& src, Rect region, Vec2i size) {
    // Maps the centre of target pixel i into the source: a stretch of 35 from 6 spread over 7
    // pixels puts pixel 0 at 35 / 7 x 0.5 + 6 - 0.5 = 8. When enlarging, the outer centres fall
    // outside the region (53 to 128 gives -0.29) and the clamp brings them back to its edge pixel.
    const auto position = [](int i, int count, int start, int length) {
        return std::clamp<float>(static_cast<float>(length) / count * (i + 0.5f) + start - 0.5f, start,
                                 start + length - 1);
    };
    const auto lerp = [](Rgba32 a, Rgba32 b, float t) {
        const auto channel = [t](std::uint8_t from, std::uint8_t to) {
            // The cast drops the fraction: 10 to 13 at 0.5 gives 11, not 12. This happens after
            // the horizontal blend and again after the vertical one, so rounding here or swapping
            // the directions can change bytes in the exact comparison.
            return static_cast<std::uint8_t>(from + (to - from) * t);
        };
        return Rgba32(channel(a.R, b.R), channel(a.G, b.G), channel(a.B, b.B), channel(a.A, b.A));
    };
    FaceImage dst = FaceImage::Uninitialized(size.X, size.Y);
    for (int i = 0; i < size.Y; ++i) {
        for (int j = 0; j < size.X; ++j) {
            const float x = position(j, size.X, region.X, region.Width),
                        y = position(i, size.Y, region.Y, region.Height);
            // After the clamp the positions are not negative, so the cast acts as a floor. The
            // neighbours are held inside the image, not the region: on the region's last column
            // the fraction is 0, so a neighbour beyond it carries no weight.
            const int x0 = static_cast<int>(x), y0 = static_cast<int>(y), x1 = std::min(x0 + 1, src.Width() - 1),
                      y1 = std::min(y0 + 1, src.Height() - 1);
            dst.Row(i)[j] = lerp(lerp(src.Row(y0)[x0], src.Row(y0)[x1], x - x0),
                                 lerp(src.Row(y1)[x0], src.Row(y1)[x1], x - x0), y - y0);
        }
    }
    return dst;
}

TEST(MathHelpers, ConversionsAreDefinedForEveryFloat) {
    // Halves round away from zero. 0.49999997f and 8388609 catch rounding done by adding 0.5 in
    // float, which would give 1 and 8388610. NaN becomes 0 and values beyond int stop at plus or
    // minus IntLimit, because a plain cast of them is undefined in C++.
    const struct {
        float Value;
        int Rounded, Truncated, Floored;
    } cases[] = {{0.5f, 1, 0, 0},
                 {2.5f, 3, 2, 2},
                 {-0.5f, -1, 0, -1},
                 {-2.5f, -3, -2, -3},
                 {0.49999997f, 0, 0, 0},
                 {8388609, 8388609, 8388609, 8388609},
                 {NAN, 0, 0, 0},
                 {3e9f, IntLimit, IntLimit, IntLimit},
                 {-HUGE_VALF, -IntLimit, -IntLimit, -IntLimit}};
    for (const auto& c : cases) {
        EXPECT_EQ(RoundToInt(c.Value), c.Rounded) << c.Value;
        EXPECT_EQ(TruncToInt(c.Value), c.Truncated) << c.Value;
        EXPECT_EQ(FloorToInt(c.Value), c.Floored) << c.Value;
    }
}

TEST(FaceImage, CopiesSharePixelsAndClonesDoNot) {
    FaceImage image(std::vector<Rgba32>(6, Black), 3, 2);
    const FaceImage copy = image, clone = image.Clone();
    // Rows are stored bottom first, so the second pixel of the top row of this 3 x 2 image is 1 x
    // 3 + 1 = 4 in Pixels().
    image.RowFromTop(0)[1] = Red;
    EXPECT_EQ(copy.Pixels()[4], Red);
    EXPECT_EQ(CountPixels(clone, Black), 6);

    // A pixel count that does not fit the size, or a side of zero, must give an invalid image.
    EXPECT_FALSE(FaceImage(std::vector<Rgba32>(), 3, 2).IsValid());
    EXPECT_FALSE(FaceImage(std::vector<Rgba32>(6), 0, 2).IsValid());
}

TEST(ColorUtils, HueGoesRoundFromRed) {
    // The columns are red, green, blue, then hue as a fraction of a turn, saturation and value. In
    // the fourth row (0.4 - 0.6) / 0.4 = -0.5 sixths of a turn wraps round to 5.5 / 6 = 11 / 12.
    // Grey has no hue and must give 0 instead of dividing by zero.
    const std::array<float, 6> cases[] = {{1, 0, 0, 0, 1, 1},
                                          {0, 1, 0.5f, 5 / 12.0f, 1, 1},
                                          {0, 0, 1, 2 / 3.0f, 1, 1},
                                          {0.8f, 0.4f, 0.6f, 11 / 12.0f, 0.5f, 0.8f},
                                          {0.5f, 0.5f, 0.5f, 0, 0, 0.5f}};
    for (const auto [r, g, b, hue, saturation, value] : cases)
        EXPECT_THAT(ColorUtils::RgbToHsv(r, g, b),
                    testing::FieldsAre(testing::FloatEq(hue), testing::FloatEq(saturation), value));
}

TEST(ImageUtils, ResizeMatchesItsDefinition) {
    const FaceImage source = Noise(53, 41);
    // The regions are the whole picture, an inner square and the very last pixel, which has no
    // right or lower neighbour to blend with. The sizes keep, enlarge, shrink and mix both.
    for (const Rect region : {Rect{0, 0, 53, 41}, Rect{6, 3, 35, 35}, Rect{52, 40, 1, 1}})
        for (const Vec2i size : {Vec2i(53, 41), Vec2i(128, 128), Vec2i(37, 29), Vec2i(7, 90), Vec2i(1, 1)})
            EXPECT_TRUE(SameImage(ResizeBilinear(source, region, size), PlainResize(source, region, size)))
                << size.ToString();
    EXPECT_TRUE(SameImage(ResizeBilinear(source, {53, 41}), source));
}

TEST(ImageUtils, ResizingOnlyTheWindowEqualsResizingAndThenClipping) {
    const FaceImage photo = Noise(61, 47);
    for (const PaddedImage& source : {PaddedImage{photo}, PaddedImage{photo, 15, 16, Red}}) {
        const Rect whole{0, 0, source.Width(), source.Height()};
        // Builds the padded picture in full: clipping from a negative X leaves red where the photo
        // does not reach. The flip makes row 0 the top one, because the window below is counted
        // from the top.
        const FaceImage topDown =
            FlipVertical(SafeClip(photo, {-source.LeftBar, 0, whole.Width, whole.Height}, Red).Image);
        for (const Vec2i size : {Vec2i(20, 15), Vec2i(61, 47), Vec2i(83, 64), Vec2i(431, 332)}) {
            const FaceImage resized = PlainResize(topDown, whole, size);
            // The window is 64 x 70. At X = -64 it ends just before column 0, at (400, 300) it
            // meets just the 431 x 332 size, and INT_MAX would overflow if Y and the height were
            // added as int.
            for (const Vec2i at :
                 {Vec2i(0, 0), Vec2i(-9, -30), Vec2i(13, 7), Vec2i(400, 300), Vec2i(-64, 5), Vec2i(3, INT_MAX)}) {
                const Rect window{at.X, at.Y, 64, 70};
                const FaceImage expected = FlipVertical(SafeClip(resized, window, White).Image);
                EXPECT_TRUE(SameImage(ResizeAndClip(source, size, window, White), expected))
                    << size.ToString() << " at " << at.ToString();
                BandsBackwards bands(2);
                EXPECT_TRUE(SameImage(ResizeAndClip(source, size, window, White, &bands), expected))
                    << size.ToString() << " at " << at.ToString() << " in bands";
            }
        }
    }
}

TEST(ImageUtils, SafeClipFillsWhatOverhangs) {
    const FaceImage source = Noise(20, 20);
    // The window covers columns -10 to 1 and rows 15 to 22, so 2 x 5 pixels of the source remain.
    // They start at column 10 of the result, which is the offset; pixel (11, 4) is therefore
    // source pixel (1, 19).
    const auto [image, offset] = SafeClip(source, {-10, 15, 12, 8}, Red);
    EXPECT_EQ(offset, Vec2i(10, 0));
    EXPECT_EQ(image.Row(4)[11], source.Row(19)[1]);
    EXPECT_EQ(CountPixels(image, Red), 12 * 8 - 2 * 5);
    EXPECT_EQ(CountPixels(SafeClip(source, {20, 0, 4, 4}, Red).Image, Red), 16);
}

TEST(ImageUtils, SamplingOutsideTheImageMeetsTheFill) {
    const FaceImage white = FaceImage::Filled(2, 2, White);
    // Half way between the black fill and the white edge is 127.5, which is rounded up here, while
    // resizing cuts the fraction.
    EXPECT_EQ(SampleBilinearOrFill(white, {-0.5f, 0}, Black), Rgba32(128, 128, 128, 255));
    // -0.5 rounds away from zero to -1, outside the image, while -0.4 and 1.4 round to the pixels
    // 0 and 1.
    EXPECT_EQ(SampleNearestOrFill(white, {-0.5f, 0}, Black), Black);
    EXPECT_EQ(SampleNearestOrFill(white, {-0.4f, 1.4f}, Black), White);
    // The determinant is 1 x 4 - 2 x 2 = 0, so the matrix has no inverse and the nine pixels take
    // the fill.
    EXPECT_EQ(CountPixels(WarpAffine(white, {1, 2, 0, 2, 4, 0}, {3, 3}, true, Red), Red), 9) << "a singular matrix";
    EXPECT_EQ(AverageColor({}), Black);
}

TEST(ImageUtils, OnWhiteBlendsByAlphaAndKeepsAnOpaquePicture) {
    // Alpha is not premultiplied: half of black over white is mid grey, whatever lies under a transparent pixel.
    const std::pair<Rgba32, Rgba32> cases[] = {{{10, 200, 30, 0}, {255, 255, 255, 255}},
                                               {{0, 0, 0, 128}, {127, 127, 127, 255}},
                                               {{200, 100, 0, 64}, {241, 216, 191, 255}},
                                               {{200, 100, 0, 255}, {200, 100, 0, 255}}};
    // For the third case red is (200 x 64 + 255 x 191) / 255 = 241.2, stored as 241.
    FaceImage picture = FaceImage::Uninitialized(std::size(cases), 1);
    std::ranges::transform(cases, picture.Pixels().begin(), [](const auto& row) { return row.first; });
    const FaceImage laid = OnWhite(picture);
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(laid.Pixels()[i], cases[i].second) << i;
    EXPECT_EQ(picture.Pixels()[0].A, 0) << "the picture itself is left as it is";

    const FaceImage opaque = FaceImage::Filled(3, 2, {1, 2, 3, 255});
    // Equal data pointers show that an opaque picture is handed back sharing its pixels, without a
    // copy.
    EXPECT_EQ(OnWhite(opaque).Pixels().data(), opaque.Pixels().data());
    // One pixel that is not quite opaque is found wherever it lies, in the first, a middle or the last, partial block.
    for (const int at : {0, 1500, 2047, 2999}) {
        FaceImage large = FaceImage::Filled(1000, 3, {1, 2, 3, 255});
        large.Pixels()[at].A = 254;
        EXPECT_NE(OnWhite(large).Pixels().data(), large.Pixels().data()) << at;
        // Alpha 254 gives (1 x 254 + 255) / 255 = 1.996, which must round to 2; cutting the
        // fraction would leave 1.
        EXPECT_EQ(OnWhite(large).Pixels()[at], Rgba32(2, 3, 4, 255)) << at;
    }
}

TEST(ImageUtils, PointsRotateWithTheStraightenedPixels) {
    FaceImage image = FaceImage::Filled(101, 81, Black);
    FaceRenderer::DrawCircle(image, {85, 50}, Red, 2);
    EXPECT_TRUE(SameImage(Straighten(image, 0), image));

    // The point lies (35, 10) from the centre (50, 40). Turned, it lies about (32.73, 15.93) away,
    // so (82.73, 55.93) is rounded to (83, 56).
    const std::vector<Vec2> moved = RotateCropPoints(std::array{Vec2(85, 50)}, {50, 40}, -10);
    EXPECT_THAT(moved, ElementsAre(Vec2(83, 56)));
    // 170° is -10° plus half a turn and must straighten to the same place. Straighten takes
    // radians, while RotateCropPoints takes degrees.
    for (const float degrees : {-10.0f, 170.0f})
        EXPECT_EQ(Straighten(image, degrees * Deg2Rad).Row(56)[83], Red) << degrees;
}

TEST(ImageUtils, ScaledPointsTruncateTowardZero) {
    // Doubling the distance from (10, 10) gives (-0.7, 10.9). A floor would give -1 for X, and
    // rounding 11 for Y.
    EXPECT_THAT(ScaleCropPoints(std::array{Vec2(4.65f, 10.45f)}, {10, 10}, 2), ElementsAre(Vec2(0, 10)));
}

} // namespace
} // namespace quorvane
