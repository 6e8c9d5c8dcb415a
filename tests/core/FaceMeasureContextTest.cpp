// The context's geometry, sampling and label placement.
#include "core/measures/FaceMeasureContext.h"
#include "core/image/LandmarkLayout.h"

#include "tests/core/CoreTest.h"

namespace quorvane {
namespace {

using Context = FaceMeasureContext;

// Columns run from 0 to 1023, rows from 0 to 255, and a pixel counts as 0.5 mm; the expected ends
// and lengths below follow from these numbers.
Context Blank(std::vector<Vec2> landmarks = {}, FacePose pose = FacePose::Frontal, bool flipped = false) {
    return {FaceImage::Filled(1024, 256, Black), std::move(landmarks), 0.5f, false, {}, {}, pose, flipped};
}

TEST(FaceMeasureContext, TheMidlineBisectsThePupils) {
    // Each case holds the two pupils, then the line's ends. In the last, the pupils count as the
    // whole pixels (400, 470) and (624, 490). Their middle is (512, 480) and the perpendicular
    // moves 20 columns in 224 rows, so it meets row 1024 at 463.4 and row 0 at 554.9, both cut
    // down to whole pixels.
    const std::array<Vec2, 4> cases[] = {{{{400, 480}, {624, 480}, {511, 0}, {512, 1024}}},
                                         {{{512, 600}, {512, 400}, {0, 500}, {1024, 499}}},
                                         {{{400.9f, 470.9f}, {624, 490}, {463, 1024}, {554, 0}}}};
    for (const auto& [right, left, start, end] : cases) {
        std::vector<Vec2> landmarks(LandmarkLayout::Count, right);
        landmarks[LandmarkLayout::LeftPupil] = left;
        EXPECT_EQ(Blank(landmarks).CalcBisect(), std::pair(start, end));
    }
    // Without landmarks there are no pupils to bisect, and the answer is the middle column from
    // the first row to the last.
    EXPECT_EQ(Blank().CalcBisect(), std::pair(Vec2(512, 0), Vec2(512, 255)));
}

TEST(FaceMeasureContext, ARayEndsOnTheFirstBorderItMeets) {
    const Context context = Blank();
    // Angles are in degrees and turn downwards from the right. At 45 the ray gains 55 columns and
    // 55 rows from (100, 200), so it meets row 255 long before column 1023.
    const std::pair<float, Vec2> cases[] = {{0, {1023, 200}}, {180, {0, 200}}, {45, {155, 255}}, {-90, {100, 0}}};
    for (const auto& [angle, end] : cases)
        EXPECT_LT(Vec2::Distance(context.LineToEdge({100, 200}, angle).value(), end), 1e-3) << angle;
    // A ray that starts on the border and points outwards has no end to find.
    EXPECT_FALSE(context.LineToEdge({0, 200}, 180));
    EXPECT_FALSE(context.LineToEdge({100, 200}, NAN));
}

TEST(FaceMeasureContext, TheHalvesOfAPolygonShareTheirCut) {
    // Where x is 2 the slanted side is at 4 - 2 / 2 = 3, so both halves hold the corner (2, 3).
    const std::vector<Vec2> triangle{{0, 0}, {8, 0}, {0, 4}};
    const std::vector<Vec2> left{{0, 0}, {2, 0}, {2, 3}, {0, 4}}, right{{2, 0}, {8, 0}, {2, 3}};
    // The cut is given by two points, and reversing it must not swap the halves.
    for (const float direction : {1.0f, -1.0f}) {
        EXPECT_EQ(Context::ClipPolygonToSide(triangle, {2, 0}, {2, direction}, true), left);
        EXPECT_EQ(Context::ClipPolygonToSide(triangle, {2, 0}, {2, direction}, false), right);
    }
    EXPECT_THAT(Context::ClipPolygonToSide(triangle, {9, 0}, {9, 1}, false), IsEmpty());
    EXPECT_EQ(Context::SplitPolygonByX(triangle, 2), std::pair(left, right));
    EXPECT_EQ(Context::PolygonAreaPx(left), 7);
}

TEST(FaceMeasureContext, TheSymmetryRatioIsOneWhereNoneExists) {
    // The smaller value is divided by the larger, so the order of the two does not matter: 2 and 4
    // give 0.5 either way. Two zeros, negatives or a NaN count as symmetric.
    const std::array<float, 3> cases[] = {{2, 4, 0.5f}, {4, 2, 0.5f}, {0, 4, 0},  {0, 0, 1},
                                          {-1, -2, 1},  {NAN, 4, 1},  {4, NAN, 1}};
    for (const auto [a, b, ratio] : cases)
        EXPECT_EQ(Context::SymmetryRatio(a, b), ratio) << a << ", " << b;
}

TEST(FaceMeasureContext, ADistanceIsLabelledWhereItsDirectionSays) {
    // The ends differ by 200 columns and 150 rows, so the line is 250 pixels or 125 mm long, and
    // its middle is (200, 120). "r" puts the label 15 columns right of that middle, "l" 15 right
    // of the end at column 300.
    const std::pair<const char*, Vec2i> cases[] = {
        {"l", {315, 120}}, {"r", {215, 120}}, {"s", {115, 195}}, {"a", {115, 100}}};
    for (const auto& [dir, corner] : cases) {
        Context context = Blank();
        EXPECT_EQ(context.Measure({300, 45}, {100, 195}, true, Context::DefaultColor, dir), 125);
        EXPECT_EQ(PixelFromTop(context.ToImage(), 300, 45), Context::MeasureColor);
        // "125.00mm" is 141 x 21 pixels, and its "1" leaves the first column of its cell empty.
        EXPECT_EQ(BoundsOfColor(context.ToImage(), White),
                  Bounds({corner.X + 3, corner.Y + 1}, {corner.X + 140, corner.Y + 21}))
            << dir;
    }
    // An empty direction still draws the line, but writes no label.
    Context context = Blank();
    context.Measure({300, 45}, {100, 195}, true, Red, "");
    EXPECT_EQ(PixelFromTop(context.ToImage(), 100, 195), Red);
    EXPECT_EQ(CountPixels(context.ToImage(), White), 0);
}

TEST(FaceMeasureContext, ImageLabelsStackDownTheLeftEdge) {
    Context context = Blank();
    context.WriteImageLabel("H");
    context.WriteImageLabel("");
    context.WriteImageLabel("H", Red);
    EXPECT_EQ(BoundsOfColor(context.ToImage(), White), Bounds({20, 21}, {34, 41}));
    EXPECT_EQ(BoundsOfColor(context.ToImage(), Red), Bounds({20, 63}, {34, 83}));
}

TEST(FaceMeasureContext, TheCaptionNamesThePose) {
    const std::tuple<FacePose, bool, const char*> cases[] = {{FacePose::Frontal, true, "Frontal"},
                                                             {FacePose::Quarter, false, "Quarter"},
                                                             {FacePose::Lateral, false, "Lateral (left)"},
                                                             {FacePose::Lateral, true, "Lateral (right)"}};
    for (const auto& [pose, flipped, caption] : cases) {
        Context actual = Blank({}, pose, flipped), expected = Blank();
        actual.DrawStatic();
        expected.DrawImageText({10, 256 - 21 - 20}, caption, White);
        EXPECT_TRUE(SameImage(actual.ToImage(), expected.ToImage())) << caption;
    }
}

TEST(FaceMeasureContext, ACurveIsMeasuredAlongTheProfile) {
    // The fifth x has no y to pair with, so the profile ends at (60, 100).
    const std::vector<float> xs{0, 30, 60, 60, 99}, ys{0, 40, 80, 100};
    Context context = Blank();
    // The ends given lie off the profile and are taken to its points (60, 100) and (30, 40).
    // Between them it runs 20 and then 50 pixels, and 70 x 0.5 is 35 mm.
    EXPECT_EQ(context.MeasureCurve({99, 99}, {28, 41}, xs, ys, Red, 1, true, "r"), 35);
    EXPECT_EQ(BoundsOfColor(context.ToImage(), Red), Bounds({30, 40}, {60, 100}));
    EXPECT_EQ(BoundsOfColor(context.ToImage(), White).first, Vec2i(75, 81));
    EXPECT_EQ(context.MeasureCurve({0, 0}, {9, 9}, xs, {}, Red, 1, true, "r"), 0);
}

TEST(FaceMeasureContext, DrawsIntoTheCallersPixelsButSamplesThemUndrawn) {
    FaceImage photo = FaceImage::Filled(32, 32, Black);
    Context context(photo, {});
    context.DrawCircleAt({15, 15}, Red, 9);
    EXPECT_EQ(PixelFromTop(photo, 15, 15), Red);
    // The right column is left out and the bottom row is included: 10 columns by 11 rows. The disc
    // drawn before covers part of them, so a sample of the drawn pixels would hold red.
    EXPECT_EQ(context.SampleRectangleTopLeft({10, 10}, {20, 20}), std::vector(110, Black));
}

TEST(FaceMeasureContext, MeasuringWithoutDrawingCopiesNoPixels) {
    FaceImage photo = FaceImage::Filled(32, 32, Black);
    Context context(photo, SyntheticFace::Front().Landmarks);
    ASSERT_TRUE(context.Analyze(false));
    // Had a copy been set aside, sampling would read that and miss the change.
    photo.RowFromTop(0)[0] = Red;
    EXPECT_THAT(context.SampleRectangleTopLeft({0, 0}, {1, 0}), ElementsAre(Red));
}

} // namespace
} // namespace quorvane
