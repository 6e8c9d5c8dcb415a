// The pixels that the renderer sets, and numbers as text.
#include "core/render/FaceRenderer.h"
#include "core/image/LandmarkLayout.h"

#include "core/render/WalkLine.h"
#include "tests/core/CoreTest.h"

#include <climits>
#include <random>

namespace quorvane {
namespace {

using namespace FaceRenderer;
using Renderer = CoreTest;

/// Top row first: '#' for red, '.' for black, '+' for anything else.
std::vector<std::string> Art(const FaceImage& image) {
    std::vector<std::string> rows(image.Height());
    for (int y = 0; y < image.Height(); ++y)
        for (const Rgba32 pixel : image.RowFromTop(y))
            rows[y] += pixel == Red ? '#' : pixel == Black ? '.' : '+';
    return rows;
}

FaceImage Text(std::string_view text) {
    // Three characters of 5 columns with a gap of one between them take 17 columns, and a
    // character is 7 rows high, so the text fills the image exactly.
    FaceImage image = FaceImage::Filled(17, 7, Black);
    DrawText(image, {0, 0}, text, Red, 1, false);
    return image;
}

/// Bresenham's line step by step, however far outside the image it runs.
void PlainLine(FaceImage& image, Vec2i at, Vec2i end, int radius) {
    const int dx = std::abs(end.X - at.X), dy = std::abs(end.Y - at.Y);
    const Vec2i step(at.X < end.X ? 1 : -1, at.Y < end.Y ? 1 : -1);
    // The comma draws the point before the end is tested, so the last point is set too, and a line
    // with equal ends still gives one dot.
    for (int error = dx - dy; DrawCircle(image, at, Red, radius), at != end;) {
        // Taken once for both tests below, so that one round can step in x and y together. From
        // (0, 0) to (3, 1) the points are (0, 0), (1, 0), (2, 1) and (3, 1).
        const int doubled = 2 * error;
        if (doubled > -dy) {
            error -= dy;
            at.X += step.X;
        }
        if (doubled < dx) {
            error += dx;
            at.Y += step.Y;
        }
    }
}

TEST_F(Renderer, AClippedLineSetsThePixelsOfTheWholeLine) {
    // The fixed seed repeats the same lines on every run, so a failure can be traced.
    std::mt19937 random(1);
    for (int i = 0; i < 3000; ++i) {
        // Even rounds keep both ends between 4 and 11, inside the image. Odd ones reach from -52
        // to 67, so most lines there have to be clipped. Thickness goes from 1 to 5, which is a
        // radius of 0, 0, 1, 1 and 2.
        const int reach = i % 2 == 0 ? 4 : 60, thickness = 1 + i % 5;
        const auto coordinate = [&] { return static_cast<int>(random() % (2 * reach)) + 8 - reach; };
        const Vec2i from{coordinate(), coordinate()}, to{coordinate(), coordinate()};
        FaceImage actual = FaceImage::Filled(20, 14, Black), expected = actual.Clone();
        DrawLine(actual, from, to, Red, thickness);
        PlainLine(expected, from, to, (thickness - 1) / 2);
        ASSERT_TRUE(SameImage(actual, expected)) << from.ToString() << " to " << to.ToString();
    }
}

TEST_F(Renderer, TheLongestLineTakesOnlyTheStepsOnTheCanvas) {
    std::vector<Vec2i> points;
    // The distance between these ends does not fit into an int, and a walk from the start would
    // take over four thousand million steps. Just the three points on the 3 x 3 canvas may be
    // reported.
    WalkLine({INT_MIN, INT_MIN}, {INT_MAX, INT_MAX}, {3, 3}, 0, [&](int x, int y) { points.emplace_back(x, y); });
    EXPECT_THAT(points, ElementsAre(Vec2i(0, 0), Vec2i(1, 1), Vec2i(2, 2)));
}

TEST_F(Renderer, DiscsAndArrowHeadsHaveTheirSize) {
    // The areas count the whole-pixel offsets no farther from the centre than the radius, such as
    // the centre and its four neighbours for radius 1.
    for (const auto [radius, area] : {Vec2i(0, 1), Vec2i(1, 5), Vec2i(2, 13), Vec2i(4, 49)}) {
        FaceImage image = FaceImage::Filled(11, 11, Black);
        DrawCircle(image, {5, 5}, Red, radius);
        EXPECT_EQ(CountPixels(image, Red), area);
    }
    // Along (0.8, 0.6) the strokes end 15 back and 7.5 aside: at (-16.5, -3) and (-7.5, -15) from the tip.
    FaceImage image = FaceImage::Filled(60, 60, Black);
    DrawArrow(image, {5, 5}, {45, 35}, Red, 1, false, true);
    // From the tip at (45, 35) the first stroke ends at (28.5, 32) and the second at (37.5, 20).
    // Row counts from the bottom, as the drawing does, while BoundsOfColor counts from the top:
    // row 5 of 60 becomes 54.
    EXPECT_EQ(image.Row(32)[29], Red);
    EXPECT_TRUE(image.Row(20)[37] == Red || image.Row(20)[38] == Red);
    EXPECT_EQ(BoundsOfColor(image, Red), Bounds({5, 24}, {45, 54}));
    // A head at the start would end a stroke at about (21.5, 8).
    EXPECT_EQ(image.Row(8)[21], Black) << "no head at the start";
}

TEST_F(Renderer, FillsBlendAndOutlinesDoNot) {
    FaceImage image = FaceImage::Filled(5, 4, Rgba32{});
    // Clipped to the image, this leaves columns 3 and 4 in the two lowest rows. Half of 255 is cut
    // down to 127.
    DrawRect(image, {3, -9}, {9, 1}, White, 1, true, 0.5f);
    EXPECT_EQ(BoundsOfColor(image, {127, 127, 127, 255}), Bounds({3, 2}, {4, 3}));
    // The outline writes its colour as given, alpha included, and ignores the 0.5. A thickness of
    // 2 has a radius of 0, so it is one pixel wide: 3 x 4 pixels less the 2 inside are 10.
    DrawRect(image, {0, 0}, {2, 3}, {9, 9, 9, 100}, 2, false, 0.5f);
    EXPECT_EQ(CountPixels(image, {9, 9, 9, 100}), 10);
}

TEST_F(Renderer, APolygonIsMeasuredAndFilledWithoutItsTopRow) {
    // The 8 x 4 rectangle less the notch, a triangle of 8 x 3 / 2 = 12, leaves 20. Its right side
    // at column 9 lies just outside the image.
    std::vector<Vec2i> notched{{1, 0}, {9, 0}, {9, 4}, {5, 1}, {1, 4}};
    FaceImage image = FaceImage::Filled(9, 5, Black);
    // Two points enclose nothing, so the area is 0 even with filling asked for.
    EXPECT_EQ(MeasurePolygon(image, std::span(notched).first(2), true, Red, 1), 0);
    EXPECT_EQ(MeasurePolygon(image, notched, false, Red, 1), 20);
    EXPECT_EQ(CountPixels(image, Red), 0);

    // Going round the other way must give neither a negative area nor another filling.
    std::ranges::reverse(notched);
    EXPECT_EQ(MeasurePolygon(image, notched, true, Red, 1), 20);
    EXPECT_THAT(Art(image), ElementsAre(".........", ".##.....#", ".####.###", ".########", ".########"));
}

TEST_F(Renderer, TextIsUprightAndShowsADecimalComma) {
    EXPECT_THAT(Art(Text("1,f")), ElementsAre("..#.........#####", //
                                              ".##.........#....", //
                                              "..#.........#....", //
                                              "..#.........####.", //
                                              "..#.....#...#....", //
                                              "..#.....#...#....", //
                                              ".###...#....#...."));
    // Small letters are drawn as capitals, and a character without a shape leaves an empty cell.
    // The degree sign takes one cell, though it is more than one byte long.
    EXPECT_TRUE(SameImage(Text("a?z"), Text("A Z")));
    EXPECT_TRUE(SameImage(Text("A°Z"), Text("A Z")));
    // Two cells of 6 columns less the last gap are 11, and three times that is 33.
    EXPECT_EQ(GetTextSize("1°", 3), Vec2i(33, 21));
    EXPECT_EQ(GetTextSize("", 3), Vec2i::Zero);
}

TEST_F(Renderer, AnOutlineIsTheTextShiftedByOnePixelEveryWay) {
    for (const int scale : {1, 3}) {
        // At scale 3 the text is 51 columns wide and 21 rows high, so it runs over the edges of
        // this image and clipping is compared as well.
        FaceImage actual = FaceImage::Filled(40, 19, Black), expected = actual.Clone();
        DrawText(actual, {-2, 1}, "W4%", Red, scale, true);
        // The nine copies cover every shift by -1, 0 or 1 each way, one pixel at either scale. The
        // text has to come last, or they would cover it.
        for (int i = 0; i < 9; ++i)
            DrawText(expected, {-3 + i % 3, i / 3}, "W4%", {20, 20, 20, 255}, scale, false);
        DrawText(expected, {-2, 1}, "W4%", Red, scale, false);
        EXPECT_TRUE(SameImage(actual, expected));
    }
}

TEST_F(Renderer, SamplesAreClampedToTheImage) {
    const FaceImage image = SyntheticFace::Photo(4, 3);
    // The far corner is pulled in to the image, which leaves column 3 of rows 1 and 2. Ends in the
    // wrong order, as in the next check, give nothing and are not swapped.
    EXPECT_THAT(SampleRectangle(image, 3, 1, 9, 9), ElementsAre(image.Row(1)[3], image.Row(2)[3]));
    EXPECT_THAT(SampleRectangle(image, 3, 0, 1, 3), IsEmpty());
    // Row 7 is taken as the last row, 2, and an end of -1 reaches to the last column.
    EXPECT_THAT(ExtractHorizRow(image, 7, 2, -1), ElementsAre(image.Row(2)[2], image.Row(2)[3]));
}

TEST_F(Renderer, TheOverlayColoursLandmarksByRegion) {
    const std::vector<Vec2> landmarks = SyntheticFace::Front().Landmarks;
    FaceImage image = FaceImage::Filled(1024, 1024, Black);
    // Nothing is drawn in the mode set at the start, nor in the next one with one landmark too
    // few. The count below covers both.
    DrawLandmarksOnto(image, landmarks);
    DisplayMode = LandmarkDisplayMode::Lm;
    DrawLandmarksOnto(image, std::span(landmarks).first(LandmarkLayout::Count - 1));
    EXPECT_EQ(CountPixels(image, Black), 1024 * 1024);

    DrawLandmarksOnto(image, landmarks);
    // The counts add up to all 98 landmarks. Each dot is a disc of radius 4, or 49 pixels, so the
    // totals hold as long as no dot or number covers another.
    const std::pair<Rgba32, int> dots[] = {{ContourColor, 33}, {EyebrowColor, 18},  {NoseColor, 9},
                                           {EyeColor, 18},     {OuterLipColor, 12}, {InnerLipColor, 8}};
    for (const auto& [color, count] : dots)
        EXPECT_EQ(CountPixels(image, color), 49 * count) << color.ToString();
    EXPECT_EQ(PixelFromTop(image, 510, 930), ContourColor);
    EXPECT_EQ(BoundsOfColor(image, NumberColor).second.Y, 930 + 15 + 11 + 7) << "the chin's number is centred below it";
}

TEST_F(Renderer, LandmarkNumbersStayInsideTheImage) {
    DisplayMode = LandmarkDisplayMode::Lm;
    // One landmark lies far beyond one corner and the rest beyond the opposite one, so the numbers
    // are pushed inwards from both sides.
    std::vector<Vec2> landmarks(LandmarkLayout::Count, {-500, -500});
    landmarks[20] = {900, 900};
    FaceImage image = FaceImage::Filled(100, 100, Black);
    DrawLandmarksOnto(image, landmarks);
    EXPECT_EQ(BoundsOfColor(image, NumberColor), Bounds({1, 2}, {97, 98}));
}

using Numbers = CoreTest;

TEST_F(Numbers, AreWrittenInFixedPoint) {
    // Halves round away from zero, so 62.5 gives 63 and -0.125 gives -0.13. A value that rounds to
    // zero loses its minus sign. Trimming drops zeros after the separator but not those of a whole
    // number such as 260, and 1e20 is too large for a 64-bit integer.
    const struct {
        double Value;
        int Decimals;
        const char *Fixed, *Trimmed;
    } cases[] = {{2.5, 4, "2.5000", "2.5"},
                 {100, 1, "100.0", "100"},
                 {260, 0, "260", "260"},
                 {0.1f, 4, "0.1000", "0.1"},
                 {62.5, 0, "63", "63"},
                 {-0.125, 2, "-0.13", "-0.13"},
                 {9.996, 2, "10.00", "10"},
                 {-0.004, 2, "0.00", "0"},
                 {1e20, 1, "100000000000000000000.0", "100000000000000000000"},
                 {NAN, 2, "NaN", "NaN"},
                 {-HUGE_VAL, 2, "-Infinity", "-Infinity"}};
    for (const auto& c : cases) {
        EXPECT_EQ(NumberFormat::Fixed(c.Value, c.Decimals), c.Fixed);
        EXPECT_EQ(NumberFormat::Trimmed(c.Value, c.Decimals), c.Trimmed);
    }
}

TEST_F(Numbers, FollowTheDeviceUnlessInvariant) {
    // The separator is shared state, which Fixed and Trimmed read at each call. The invariant
    // forms keep the point whatever is set here.
    NumberFormat::SetDecimalSeparator(",");
    EXPECT_EQ(NumberFormat::Fixed(1.5, 2), "1,50");
    EXPECT_EQ(NumberFormat::Trimmed(1.5, 2), "1,5");
    EXPECT_EQ(NumberFormat::FixedInvariant(1.5, 2), "1.50");
    EXPECT_EQ(NumberFormat::TrimmedInvariant(1.5, 2), "1.5");
}

} // namespace
} // namespace quorvane
