// Where the aligned crop and the profile crop put a face.
#include "core/image/LandmarkLayout.h"
#include "core/lateral/LateralCropper.h"
#include "core/pipeline/StyleGanCropper.h"
#include "tests/core/CoreTest.h"

namespace quorvane {
namespace {

// Puts every landmark but the left pupil on the right one, so the list has its full count but only
// two distinct points to trace.
std::vector<Vec2> WithPupils(Vec2 right, Vec2 left) {
    std::vector<Vec2> landmarks(LandmarkLayout::Count, right);
    landmarks[LandmarkLayout::LeftPupil] = left;
    return landmarks;
}

/// A black photo with a red spot on every landmark.
FaceImage Marked(Vec2i size, std::span<const Vec2> landmarks) {
    // Landmarks count y from the top, the circle's rows from the bottom: y 300 in a photo 700 high
    // becomes row 399. Fractions are cut off.
    FaceImage photo = FaceImage::Filled(size.X, size.Y, Black);
    for (const Vec2 point : landmarks)
        FaceRenderer::DrawCircle(photo, Vec2i(static_cast<int>(point.X), static_cast<int>(size.Y - 1 - point.Y)), Red,
                                 4);
    return photo;
}

// Takes landmarks in the crop's own top-left pixels and checks that the photo's spots moved with
// them. A failed assertion leaves only this helper, so the calling test goes on.
void ExpectMarksUnder(const FaceImage& crop, std::span<const Vec2> landmarks) {
    for (const Vec2 point : landmarks)
        ASSERT_EQ(PixelFromTop(crop, point.X, point.Y), Red) << point.ToString();
}

TEST(StyleGanCropper, PutsThePupilsInPlace) {
    const struct {
        Vec2 Pupil;
        // Yaws of 0, 5 and -30 expect the same scale, 260 / 130 = 2; only the row at 10 degrees
        // expects a smaller one.
        float Yaw;
        // In the last row the right pupil scales to (200.5, 600.5). The origin (-179.5, 120.5)
        // that would put it at (380, 480) is cut to (-179, 120), which leaves it at (379.5,
        // 480.5).
        Vec2 Right, Left;
    } cases[] = {{{400, 300}, 0, {380, 480}, {640, 480}},
                 {{400, 300}, 5, {380, 480}, {640, 480}},
                 {{400, 300}, -30, {380, 480}, {640, 480}},
                 {{400, 400}, 10, {380, 480}, {576.95f, 480}},                 // 130 / cos 10° x 1.3 gives scale 1.515
                 {{100.25f, 300.25f}, 0, {379.5f, 480.5f}, {639.5f, 480.5f}}}; // the origin truncates upward
    for (const auto& c : cases) {
        const auto landmarks = WithPupils(c.Pupil, c.Pupil + Vec2(130, 0));
        const auto crop = StyleGanCropper::Crop(Marked({1000, 700}, landmarks), landmarks, c.Yaw, -1);
        EXPECT_EQ(crop.Landmarks, WithPupils(c.Right, c.Left)) << c.Yaw;
        // The placement alone, given the photo's width but no pixels, must map the landmarks to
        // exactly the same points.
        EXPECT_EQ(StyleGanCropper::TryPlace(landmarks, c.Yaw, 1000).value().CropFromPhoto(landmarks), crop.Landmarks);
        ExpectMarksUnder(crop.Image, crop.Landmarks);
    }
}

TEST(StyleGanCropper, IsWhiteBeyondThePhoto) {
    const auto crop = StyleGanCropper::Crop(FaceImage::Filled(300, 200, Black), WithPupils({50, 60}, {180, 60}), 0, -1);
    // At scale 2 the photo covers 600 x 400 pixels. Its right pupil, at (100, 120) once scaled,
    // belongs at (380, 480), so the photo's corner lies at (280, 360).
    EXPECT_EQ(BoundsOfColor(crop.Image, Black), Bounds({280, 360}, {879, 759}));
    EXPECT_EQ(CountPixels(crop.Image, White), 1024 * 1024 - 600 * 400);
}

TEST(StyleGanCropper, LevelsOnlyBeyondTheThreshold) {
    const auto landmarks = WithPupils({200, 250}, {320, 300}); // tilted by 22.6°
    const FaceImage photo = Marked({600, 500}, landmarks);
    for (const float threshold : {-1.0f, 23.0f})
        EXPECT_FALSE(StyleGanCropper::Crop(photo, landmarks, 0, threshold).RotationRad);

    const auto crop = StyleGanCropper::Crop(photo, landmarks, 0, 22);
    // This is the direction from the left pupil to the right one, about -2.75 rad, not the tilt of
    // 0.39 rad.
    EXPECT_FLOAT_EQ(crop.RotationRad.value(), std::atan2(-50.0f, -120.0f));
    EXPECT_EQ(crop.Landmarks[LandmarkLayout::LeftPupil], Vec2(640, 480));
    ExpectMarksUnder(crop.Image, crop.Landmarks);

    // The two extra points replace the pupils in measuring scale and tilt: 260 apart and level,
    // they give scale 1 and no turn. The left pupil keeps its offset of (120, 50) from the right
    // one at (380, 480).
    const auto overridden = StyleGanCropper::Crop(photo, landmarks, 0, 22, Vec2(260, 0), Vec2(0, 0));
    EXPECT_EQ(overridden.Landmarks[LandmarkLayout::LeftPupil], Vec2(500, 530));
}

TEST(StyleGanCropper, ACropMadeAheadGivesWhatCroppingTheFinalLandmarksGives) {
    const auto early = WithPupils({200, 250}, {320, 300}); // tilted by 22.6°
    auto cornersMoved = early;
    cornersMoved[LandmarkLayout::RightEyeOuter] = cornersMoved[LandmarkLayout::RightEyeOuter] + Vec2(3.25f, -1.5f);
    cornersMoved[LandmarkLayout::LeftEyeInner] = cornersMoved[LandmarkLayout::LeftEyeInner] + Vec2(-0.75f, 2);
    auto pupilMoved = cornersMoved;
    // Half a pixel widens the pupils' distance to about 130.5, so the scale drops below 2 and the
    // early image no longer fits. The tilt, now 22.5°, must stay above 22 for the levelled case.
    pupilMoved[LandmarkLayout::LeftPupil] = pupilMoved[LandmarkLayout::LeftPupil] + Vec2(0.5f, 0);
    const FaceImage photo = Marked({600, 500}, early);
    const struct {
        const char* What;
        std::vector<Vec2> Final;
        float Threshold;
    } cases[] = {{"other corners", cornersMoved, -1},
                 {"other corners, levelled", cornersMoved, 22},
                 {"another pupil", pupilMoved, -1},
                 {"another pupil, levelled", pupilMoved, 22}};
    for (const auto& c : cases) {
        const auto expected = StyleGanCropper::Crop(photo, c.Final, 3, c.Threshold);
        const auto given = StyleGanCropper::WithLandmarks(StyleGanCropper::Crop(photo, early, 3, c.Threshold), photo,
                                                          c.Final, 3, c.Threshold);
        EXPECT_EQ(given.Landmarks, expected.Landmarks) << c.What;
        EXPECT_EQ(given.RotationRad, expected.RotationRad) << c.What;
        EXPECT_TRUE(std::ranges::equal(given.Image.Pixels(), expected.Image.Pixels())) << c.What;
    }
}

TEST(StyleGanCropper, EnlargesWithoutBoundOnMemory) {
    // The scaled photo would be 266 million pixels wide.
    const auto crop = StyleGanCropper::Crop(FaceImage::Filled(1024, 8, Red), WithPupils({1, 1}, {1.001f, 1}), 0, -1);
    // At scale 260 / 0.001 = 260000 the crop spans about 0.004 of a photo pixel, so no white
    // margin may show.
    EXPECT_EQ(CountPixels(crop.Image, Red), 1024 * 1024);
}

TEST(StyleGanCropper, RefusesAFaceItCannotPlace) {
    const char* outOfRange = "Can't process face: its size or position is out of range";
    // The out-of-range rows are pupils too close, too far apart or not a number, a normal distance
    // at a far-off position, and a yaw whose cosine is practically 0.
    const struct {
        std::vector<Vec2> Landmarks;
        float Yaw;
        const char* Message;
    } cases[] = {{WithPupils({5, 5}, {5, 5}), 0, "Can't process face: pupils must be in different locations"},
                 {std::vector<Vec2>(LandmarkLayout::Count - 1), 0, "Can't process face: landmarks are missing"},
                 {WithPupils({0, 0}, {1e-6f, 0}), 0, outOfRange},
                 {WithPupils({0, 0}, {1e9f, 0}), 0, outOfRange},
                 {WithPupils({0, 0}, {NAN, 0}), 0, outOfRange},
                 {WithPupils({0, 1e20f}, {30, 1e20f}), 0, outOfRange},
                 {WithPupils({0, 0}, {30, 0}), 90, outOfRange}};
    for (const auto& c : cases) {
        EXPECT_THAT([&] { return StyleGanCropper::Crop(SyntheticFace::Photo(64, 64), c.Landmarks, c.Yaw, -1); },
                    testing::ThrowsMessage<CropError>(testing::StrEq(c.Message)));
        // The same refusals come back as an empty result here, not as an exception.
        EXPECT_FALSE(StyleGanCropper::TryPlace(c.Landmarks, c.Yaw, 64));
    }
}

TEST(LateralCropper, KeepsItsMarginsWhereThePhotoAllows) {
    const struct {
        const char* Name;
        Vec2i Size;
        // Two opposite corners of the face. The first, 1598 high, is halved to span 123 to 922.
        // The second stops at scale 1024 / 512 = 2, where the photo fills the crop's width. In the
        // third the origin is held at 2048 - 1024, so x 1800 lands at 776.
        std::vector<Vec2> Face, Expected;
    } cases[] = {
        {"a tall face is fitted", {2000, 2400}, {{600, 400}, {700, 1998}}, {{205, 123}, {255, 922}}},
        {"a small face is not enlarged to fit", {512, 2000}, {{100, 500}, {150, 600}}, {{200, 123}, {300, 323}}},
        {"the crop stays on the photo", {2048, 1024}, {{1800, 50}, {1900, 500}}, {{776, 50}, {876, 500}}},
        {"a photo that falls short is overhung", {400, 410}, {{20, 5}, {50, 404}}, {{205, 123}, {265, 922}}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto crop = LateralCropper::Crop({Marked(c.Size, c.Face)}, c.Face);
        EXPECT_EQ(crop.Landmarks, c.Expected);
        ExpectMarksUnder(crop.Image, crop.Landmarks);
    }
}

TEST(LateralCropper, CentresAPhotoWithoutLandmarks) {
    const auto crop = LateralCropper::Crop({FaceImage::Filled(600, 800, Black)}, {});
    // Only the columns are centred, (1024 - 600) / 2 = 212; the rows are those that a fitted face
    // spans.
    EXPECT_EQ(BoundsOfColor(crop.Image, Black), Bounds({212, 123}, {811, 922}));
    EXPECT_THAT(crop.Landmarks, IsEmpty());
}

} // namespace
} // namespace quorvane
