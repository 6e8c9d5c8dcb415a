// Synthetic faces through the whole analysis, to values worked out by hand.
#include "core/pipeline/FacePipeline.h"
#include "core/detect/BrowEvidence.h"
#include "core/detect/CornerEvidence.h"
#include "core/detect/LidEvidence.h"
#include "core/detect/PupilEvidence.h"
#include "core/image/LandmarkLayout.h"

#include "core/image/ImageUtils.h"
#include "core/measures/QuorvaneMeasures.h"
#include "core/pipeline/FaceAnalysisPersistence.h"
#include "core/pipeline/PoseClassifier.h"
#include "core/pipeline/StyleGanCropper.h"
#include "tests/core/CoreTest.h"

namespace quorvane {
namespace {

using SyntheticFace::Face;

// A test first sets what Inference is to answer and, where it matters, Photo, and then calls
// Analyse. Tests that set no answer rely on the fixture's own, which gives a face.
class Pipeline : public CoreTest {
protected:
    // An empty result means that no analysis was possible. Tests that need one call value() on it,
    // which throws and so ends the test before later checks read a missing result.
    std::optional<FacePipelineResult> Analyse(FacePose pose = FacePose::Detect, bool crop = true, bool flip = false) {
        return FacePipeline::Run(Photo, 0, flip, pose, QuorvaneConstants::DefaultTiltThreshold, crop);
    }

    FaceImage MirroredPhoto() const {
        FaceImage mirrored = FaceImage::Uninitialized(Photo.Width(), Photo.Height());
        // Both images are read by the same row index, so the copy is right whichever end the rows
        // are counted from.
        for (int y = 0; y < Photo.Height(); ++y)
            std::ranges::reverse_copy(Photo.Row(y), mirrored.Row(y).begin());
        return mirrored;
    }

    FaceImage Photo = SyntheticFace::Photo();
};

TEST_F(Pipeline, MeasuresAFrontalFace) {
    // A face with a droop on its left, photographed at half size and off centre. At 65 mm a crop pixel is 0.25 mm.
    QuorvaneConfig::PupilDistMm = 65;
    Face face = SyntheticFace::Front();
    // 12 pixels at 0.25 mm make the expected brow.d of 3 mm.
    face.Landmarks[44].Y += 12;
    for (const int upperLid : {69, 70, 71})
        face.Landmarks[upperLid].Y += 10;
    // The distance is the root of 69 x 69 + 260 x 260 = 72361, which is exactly 269. The other
    // side's point lies 288 straight below row 480, so the two differ by 19 pixels, the 4.75 mm
    // expected as fai.
    face.Landmarks[76] = {430 - 69, 480 + 260}; // 269 from the eye
    face.Landmarks[82] = {590, 480 + 288};
    // Moving this corner inwards leaves the left half of the mouth 1500 square pixels against 1800
    // on the right.
    face.Landmarks[92].X -= 20;
    // Kept before the points are moved into the photo, since the crop must undo that move exactly:
    // landmark 82 at (590, 768) goes to (595, 484) in the photo and has to come back.
    const std::vector<Vec2> inCrop = face.Landmarks;
    for (Vec2& point : face.Landmarks)
        point = point / 2 + Vec2(300, 100);
    Inference.AnswerFace(face);
    // A flat colour shows no edges, so none of the readings taken from the photo shifts a
    // landmark. It also fixes the colour measures: hue 60 x 50 / 100 = 30, saturation 100 / 200 =
    // 50 % and brightness 200 / 255 = 78 %.
    Photo = FaceImage::Filled(1024, 1024, {200, 150, 100, 255});

    const FacePipelineResult result = Analyse().value();
    EXPECT_EQ(result.Wflw98, inCrop);
    EXPECT_EQ(result.Pose, FacePose::Frontal);
    EXPECT_FALSE(result.IsLateral || result.Flipped || result.FaceRotationRad || result.LateralAnalysis);
    EXPECT_TRUE(FacePipeline::LastDetectionEyesOk());
    // The mask network serves the side profile, and a frontal face must not pay for it.
    EXPECT_EQ(Inference.U2NetCalls, 0);

    // The midline runs from (509, 0) to (510, 1024), so at the mouth it takes 30 x 264 / 1024 from the right half.
    const double strip = 30 * 264 / 1024.0, right = (1800 - strip) / 16, left = (1500 + strip) / 16;
    // Lengths in pixels are divided by 4 and areas by 16, as a pixel is a quarter of a millimetre
    // wide. The strip is 7.73 square pixels, so the dental halves come to about 94.23 and 112.02,
    // their ratio to 0.841 and their difference to 17.78.
    const MeasureValues expected{{"fai", 19 / 4.0},
                                 {"oce.l", std::hypot(80, 40) / 4},
                                 {"oce.r", std::hypot(149, 68) / 4},
                                 {"brow.d", 3},
                                 {"dental_area", 3300 / 16.0},
                                 {"dental_left", left},
                                 {"dental_right", right},
                                 {"dental_ratio", left / right},
                                 {"dental_diff", right - left},
                                 {"eye.left", 2250 / 16.0},
                                 {"eye.right", 3000 / 16.0},
                                 {"eye.diff", 750 / 16.0},
                                 {"eye.ratio", 0.75},
                                 {"id", 40},
                                 {"ml", 35},
                                 {"nose.alar", 30},
                                 {"nose.nostril", 15},
                                 {"oe", 90},
                                 {"tilt", 0},
                                 {"px2mm", 0.25},
                                 {"pd", 260},
                                 {"pitch", -3},
                                 {"roll", 1},
                                 {"yaw", 2},
                                 {"hue", 30},
                                 {"sat", 50},
                                 {"brightness", 78},
                                 {"landmark-1-x", 240},
                                 {"landmark-98-y", 480}};
    // Going through capture and restore checks that a stored state measures the same as the result
    // it came from.
    FaceMeasureContext context = FaceAnalysisPersistence::Restore(FaceAnalysisPersistence::Capture(result));
    const MeasureValues values = context.Analyze(true).value();
    // A name that is missing becomes NaN, which is near nothing, so it fails here under its own
    // name instead of throwing.
    for (const auto& [name, value] : expected)
        EXPECT_NEAR(values.Find(name).value_or(NAN), value, 1e-3) << name;
    EXPECT_EQ(CountPixels(result.AlignedCrop, FaceMeasureContext::MeasureColor), 0)
        << "a captured state has its own pixels";
}

TEST_F(Pipeline, MeasuresASideProfile) {
    // The closing moves the outline by a pixel, and the mask's 3.2-pixel grid blunts its corners.
    constexpr float positionTolerance = 4, angleTolerance = 3;
    Inference.AnswerFace(SyntheticFace::Profile());
    const FacePipelineResult result = Analyse().value();
    EXPECT_TRUE(result.IsLateral);
    EXPECT_FALSE(result.Flipped);
    EXPECT_EQ(result.Pose, FacePose::Lateral);
    // No distance between the pupils is measured on a profile, so the scale is a fixed one.
    EXPECT_EQ(result.Pix2mm, 0.24f);
    EXPECT_EQ(result.PupillaryDistance, 0);
    EXPECT_EQ(result.Wflw98, SyntheticFace::Profile().Landmarks);
    // These pixels are checked before the context below is built, because it draws into the crop
    // that it is given.
    EXPECT_EQ(PixelFromTop(result.AlignedCrop, 100, 200), PixelFromTop(Photo, 100, 200));
    EXPECT_EQ(PixelFromTop(result.AlignedCrop, 1023, 200), White) << "the chart's panel";

    const LateralAnalyzer::Result& profile = result.LateralAnalysis.value();
    // The outline holds one entry for each row of the crop. This must hold before row 460 is read
    // without a bounds check.
    ASSERT_EQ(profile.SagittalY.size(), 1024u);
    EXPECT_NEAR(profile.SagittalX[460], SyntheticFace::ProfileEdgeX(460), positionTolerance);
    for (std::size_t i = 0; i < SyntheticFace::ProfileTruth.size(); ++i)
        EXPECT_LE(Vec2::Distance(profile.LateralLandmarks.at(i), SyntheticFace::ProfileTruth[i]), positionTolerance)
            << i;

    FaceMeasureContext context(result.AlignedCrop, result.Wflw98, result.Pix2mm, true, profile.LateralLandmarks,
                               result.HeadPose, result.Pose, false);
    const MeasureValues values = context.Analyze(true).value();
    EXPECT_NEAR(values.Find("nfa").value(), 126.17, angleTolerance);
    EXPECT_NEAR(values.Find("nla").value(), 123.01, angleTolerance);
    EXPECT_NEAR(values.Find("at").value(), 105, positionTolerance);
    EXPECT_NEAR(values.Find("nt").value(), 160, positionTolerance);
    EXPECT_EQ(values.Find("px2mm"), 0.24f);
}

TEST_F(Pipeline, MirrorsAProfileThatLooksRightAndDetectsItAgain) {
    const Face looksLeft = SyntheticFace::Profile(), looksRight = SyntheticFace::Mirrored(looksLeft);
    // The first answer is for the photo as it is, the second for its mirror image. The result must
    // carry the second one's landmarks and pose, as they belong to the pixels returned.
    Inference.AnswerFaces({looksRight, looksLeft});
    // An empty mask gives no outline and so no chart, which would otherwise be drawn on the crop
    // and spoil the comparison with the mirrored photo.
    Inference.AnswerMask({});
    const FacePipelineResult result = Analyse().value();
    EXPECT_TRUE(result.Flipped && result.IsLateral);
    EXPECT_EQ(result.HeadPose, looksLeft.HeadPose);
    EXPECT_EQ(result.Wflw98, looksLeft.Landmarks);
    EXPECT_TRUE(SameImage(result.AlignedCrop, MirroredPhoto()));
    EXPECT_TRUE(SameImage(Photo, SyntheticFace::Photo()));

    // If the mirrored photo shows no face, the first detection is not used in its place: the whole
    // analysis answers nothing.
    Inference.AnswerFaces({looksRight, std::nullopt});
    EXPECT_FALSE(Analyse());
    EXPECT_FALSE(FacePipeline::LastDetectionEyesOk());
}

TEST_F(Pipeline, AsksForAProfilesLandmarkRunsOnceThePhotoIsKnownToBeOne) {
    const Face front = SyntheticFace::Front(), looksLeft = SyntheticFace::Profile();
    const Face looksRight = SyntheticFace::Mirrored(looksLeft);
    // The faces answered, the pose asked for; the landmark runs, and how many of them were asked for as a profile's.
    const std::tuple<std::vector<std::optional<Face>>, FacePose, int, int> cases[] = {
        {{front}, FacePose::Detect, 2, 0},                 // the second on the window that the first placed
        {{looksLeft}, FacePose::Detect, 1, 0},             // the landmarks tell a profile
        {{looksRight, looksLeft}, FacePose::Detect, 2, 1}, // so the mirrored photo's run is a profile's
        {{looksRight, looksLeft}, FacePose::Lateral, 2, 2},
        {{front}, FacePose::Lateral, 4, 4}, // taken as looking right, and mirrored
        {{looksLeft}, FacePose::Frontal, 1, 0},
    };
    for (const auto& [faces, pose, runs, profileRuns] : cases) {
        Inference.AnswerFaces(faces);
        // The counters add up over calls, so each case has to start them from zero.
        Inference.SpigaCalls = 0;
        Inference.ProfileSpigaCalls = 0;
        ASSERT_TRUE(Analyse(pose, false)) << static_cast<int>(pose);
        EXPECT_EQ(Inference.SpigaCalls, runs) << static_cast<int>(pose);
        EXPECT_EQ(Inference.ProfileSpigaCalls, profileRuns) << static_cast<int>(pose);
    }
}

TEST_F(Pipeline, WidensAProfilePhotoWithBlack) {
    Face face = SyntheticFace::Profile();
    // The landmark moves 50 pixels to the left, and the crop gains a black band of the same width,
    // columns 0 to 49.
    face.Landmarks[54].X -= 50;
    Inference.AnswerFace(face);
    // Just the first 400 columns and 9 rows are searched, which keeps the chart's panel on the
    // right out of the count.
    EXPECT_EQ(BoundsOfColor(ImageUtils::SafeClip(Analyse().value().AlignedCrop, {0, 0, 400, 9}, Red).Image, Black),
              Bounds({0, 0}, {49, 8}));
}

TEST_F(Pipeline, AProfileWithoutAUsableMaskKeepsItsCrop) {
    Inference.AnswerFace(SyntheticFace::Profile());
    // The mask is 320 x 320 = 102400 values. The first is one value short, the second marks
    // nothing and the third holds no numbers; each costs the outline but not the result.
    for (const auto& mask :
         {std::vector<float>(102399, 1), std::vector<float>(102400, 0), std::vector<float>(102400, NAN)}) {
        Inference.AnswerMask(mask);
        const FacePipelineResult result = Analyse().value();
        EXPECT_TRUE(result.IsLateral);
        EXPECT_FALSE(result.LateralAnalysis);
        EXPECT_TRUE(SameImage(result.AlignedCrop, Photo));
    }
}

TEST_F(Pipeline, AForcedPoseOverridesTheClassification) {
    // The fixture's own face is a frontal one, so this forces the pose against what the landmarks
    // say, as the loop below does the other way round.
    EXPECT_EQ(Analyse(FacePose::Lateral).value().Pose, FacePose::Lateral);
    Inference.AnswerFace(SyntheticFace::Profile());
    for (const FacePose pose : {FacePose::Frontal, FacePose::Quarter})
        EXPECT_EQ(Analyse(pose, false).value().Pose, pose);
    // With this switched off, a profile that nobody asked for is taken as frontal.
    QuorvaneConfig::AutoLateral = false;
    EXPECT_EQ(Analyse(FacePose::Detect, false).value().Pose, FacePose::Frontal);
}

TEST_F(Pipeline, WithoutCroppingItCopiesOnlyToMirror) {
    // The same address means that the result shares the photo's pixels, so drawing on such a
    // result would change the photo.
    EXPECT_EQ(Analyse(FacePose::Frontal, false).value().AlignedCrop.Pixels().data(), Photo.Pixels().data());
    const FacePipelineResult mirrored = Analyse(FacePose::Frontal, false, true).value();
    EXPECT_TRUE(SameImage(mirrored.AlignedCrop, MirroredPhoto()));
    // Flipped tells of a mirroring that the pipeline chose for a profile, not of one that the
    // caller asked for.
    EXPECT_FALSE(mirrored.Flipped);
}

/// Front()'s skin with a dark lip line from one mouth corner to the other, at `rightLine` on the picture's left half
/// and `leftLine` on its right, and that half brightened by `leftLight`.
FaceImage MouthPhoto(float rightLine, float leftLine, float leftLight) {
    const std::vector<Vec2> face = SyntheticFace::Front().Landmarks;
    // Landmarks 76 and 82 are the corners on the picture's left and right. The line height and the
    // light both change at the column halfway between them.
    const float right = face[76].X, left = face[82].X, middle = (right + left) / 2;
    FaceImage photo = FaceImage::Uninitialized(SyntheticFace::Size, SyntheticFace::Size);
    for (int y = 0; y < photo.Height(); ++y) {
        for (int x = 0; x < photo.Width(); ++x) {
            const auto column = static_cast<float>(x);
            const float line = column < middle ? rightLine : leftLine;
            // Two soft steps multiplied: close to 1 between the corners, one half at each corner
            // and about 0.05 nine pixels outside it. The corners therefore show as the ends of the
            // line without a hard edge.
            const float inMouth = 1 / (1 + std::exp((right - column) / 3)) / (1 + std::exp((column - left) / 3));
            // At its centre the line takes away 60 % of the light, so 200 falls to 80. Four rows
            // off it still takes 36 %.
            const float dark = 0.6f * inMouth * std::exp(-std::pow((static_cast<float>(y) - line) / 4, 2.0f) / 2);
            const float light = (column < middle ? 1 : leftLight) * (1 - dark);
            // The cast wraps above 255, so leftLight has to stay below about 1.27. The 1.2 used by
            // the test gives 240 in the brightest channel.
            photo.RowFromTop(y)[x] = {static_cast<std::uint8_t>(std::lround(200 * light)),
                                      static_cast<std::uint8_t>(std::lround(150 * light)),
                                      static_cast<std::uint8_t>(std::lround(100 * light)), 255};
        }
    }
    return photo;
}

TEST_F(Pipeline, TheMouthCornersStandAsFarApartInHeightAsThePhotoShows) {
    // The network answers Front()'s level corners at 760, whatever the photo shows.
    Inference.AnswerFace(SyntheticFace::Front());
    // Rows count downwards, so RightBelowLeft is the right corner's row less the left one's: 760
    // and 754 give 6. Mirroring swaps the sides and with them the sign.
    const struct {
        float RightLine, LeftLine, LeftLight;
        bool Mirrored;
        float RightBelowLeft;
    } cases[] = {
        {760, 760, 1, false, 0},    // a level mouth stays level
        {766, 760, 1, false, 6},    // a drooping right corner
        {760, 754, 1.2f, false, 6}, // a lifted left one, on the brighter side of the face
        {766, 760, 1, true, -6},    // the mirror image of the drooping right corner
        {760, 766, 1, false, -6},   // a drooping left corner
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        // The network's answer stays the same for all cases, so whatever difference comes out has
        // been read from these pixels.
        Photo = MouthPhoto(c.RightLine, c.LeftLine, c.LeftLight);
        for (const bool crop : {false, true}) {
            const std::vector<Vec2> points = Analyse(FacePose::Detect, crop, c.Mirrored).value().Wflw98;
            // The crop keeps whole pixels only; its pupils are as far apart as in the photo.
            const float tolerance = crop ? 1.0f : 0.25f;
            // The photo gives just the difference, which is shared between the two corners. Lines
            // at 766 and 760 move the level corners to 763 and 757, not to the lines themselves.
            EXPECT_NEAR(points[76].Y - points[82].Y, c.RightBelowLeft, tolerance);
            // The inner corners of the lips have to move with the outer ones.
            EXPECT_NEAR(points[88].Y - points[92].Y, c.RightBelowLeft, tolerance);
            // Their mean height is the network's.
            EXPECT_NEAR((points[76].Y + points[82].Y) / 2, 760, tolerance);
        }
    }
}

/// Front()'s two halves as mirror images of one texture, but for the picture's left half moved down by `rightDown`, so
/// that every pair of twins reads that side as lower than the network put it.
FaceImage HalfMovedPhoto(float rightDown) {
    FaceImage photo = FaceImage::Uninitialized(SyntheticFace::Size, SyntheticFace::Size);
    for (int y = 0; y < photo.Height(); ++y) {
        for (int x = 0; x < photo.Width(); ++x) {
            const auto column = static_cast<float>(x);
            // Columns are counted outwards from 510, so 500 and 520 get the same texture. With
            // rightDown at 3, column 500 shows in row 103 what column 520 shows in row 100.
            const float out = std::abs(column - 510);
            const float row = static_cast<float>(y) - (column < 510 ? rightDown : 0);
            // The levels stay between 38 and 218, so the cast to a byte cannot wrap. Down a column
            // the pattern repeats about every 25 rows, and a shift of 3 is far below half of that.
            const float level = 128 + 60 * std::sin(row / 4 + out / 23) + 30 * std::sin(out / 9);
            const auto byte = static_cast<std::uint8_t>(std::lround(level));
            photo.RowFromTop(y)[x] = {byte, byte, byte, 255};
        }
    }
    return photo;
}

TEST_F(Pipeline, ReadsAFrontOnLentThreadsAsOnOne) {
    // The corners, or every pair, move from where the network put them, and the crop is cut beside that reading, in
    // bands.
    Inference.AnswerFace(SyntheticFace::Front());
    Photo = FaceImage::Filled(SyntheticFace::Size, SyntheticFace::Size, {200, 150, 100, 255});
    // The flat photo gives the cropped landmarks as they are when nothing is read, for comparison
    // with the textured photos below.
    const std::vector<Vec2> unread = Analyse().value().Wflw98;
    // Where the network put the points in the photo, as a flat photo moves none of them.
    const std::vector<Vec2> network = Analyse(FacePose::Detect, false).value().Wflw98;
    const struct {
        const char* Name;
        FaceImage Shown;
        bool LidsAndBrowsMove;
    } cases[] = {{"mouth corners apart", MouthPhoto(766, 760, 1), false}, {"one half lower", HalfMovedPhoto(3), true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        Photo = c.Shown.Clone();
        // Without threads, this is the reference result. It also replaces the threads of the case
        // before, which no longer exist at this point.
        FacePipeline::Initialize(&Inference);
        // Pupils, mouth corners, lids and brows are read in this order, each part starting from
        // the points that the one before it left. The check below repeats that chain by hand on
        // the uncropped photo.
        const FacePipelineResult alone = Analyse().value();
        // The reading's parts joined give what one step after another does.
        EXPECT_EQ(
            Analyse(FacePose::Detect, false).value().Wflw98,
            BrowEvidence::Refine(Photo, LidEvidence::Refine(Photo, CornerEvidence::Refine(
                                                                       Photo, PupilEvidence::Refine(Photo, network)))));
        // The fixture shows the join of every part.
        for (const int point : {LidEvidence::Pairs[0].Right, BrowEvidence::Pairs[0].Right, BrowEvidence::Pairs[8].Left})
            EXPECT_EQ(alone.Wflw98[point] != unread[point], c.LidsAndBrowsMove) << "landmark " << point;
        for (const int width : {1, 3}) {
            SCOPED_TRACE(width);
            // This lives for one round of the loop while the pipeline holds its address, so each
            // round hands over its own before analysing.
            BandsBackwards threads(width);
            FacePipeline::Initialize(&Inference, &threads);
            const FacePipelineResult shared = Analyse().value();
            // Told beforehand of the work that follows the networks, the threads give the same result.
            EXPECT_GT(threads.Told, 0);
            // Compared exactly, with no tolerance: dividing the work must not change even the last
            // bit of a coordinate.
            EXPECT_EQ(shared.Wflw98, alone.Wflw98);
            EXPECT_TRUE(SameImage(shared.AlignedCrop, alone.AlignedCrop));
            EXPECT_EQ(shared.PupillaryDistance, alone.PupillaryDistance);
        }
    }
    // The last threads are gone by now, and the pipeline must not be left pointing at them.
    FacePipeline::Initialize(&Inference);
}

TEST_F(Pipeline, CoincidingPupilsFailOnlyTheCrop) {
    Face face{SyntheticFace::Front().Landmarks, {}};
    face.Landmarks[LandmarkLayout::LeftPupil] = face.Landmarks[LandmarkLayout::RightPupil];
    Inference.AnswerFace(face);
    // The crop is scaled by the distance between the pupils, which is zero here. Without a crop
    // the landmarks are still of use, and just the scale becomes NaN.
    EXPECT_THROW(Analyse(), CropError);
    EXPECT_TRUE(std::isnan(Analyse(FacePose::Detect, false).value().Pix2mm));
}

TEST_F(Pipeline, SurvivesLandmarksFarOutsideThePhoto) {
    // The square of 1e30 is beyond the range of a float, so a length worked out from such a point
    // can become infinite and spread to others. The result must still hold finite points.
    for (const float far : {1e30f, -1e30f}) {
        Face face = SyntheticFace::Profile();
        face.Landmarks[16] = face.Landmarks[40] = {far, far};
        Inference.AnswerFace(face);
        // Both poses are forced, so that the frontal and the profile way of cropping each meet
        // these points.
        for (const FacePose pose : {FacePose::Frontal, FacePose::Lateral}) {
            const FacePipelineResult result = Analyse(pose).value();
            EXPECT_TRUE(std::ranges::all_of(result.Wflw98, &Vec2::IsFinite));
        }
    }
}

TEST_F(Pipeline, AnswersNothingWithoutAServiceAPhotoOrAFace) {
    EXPECT_FALSE(FacePipeline::Run({}, 0, true, FacePose::Detect, -1, true));
    Inference.Ready = false;
    EXPECT_FALSE(Analyse());
    // The count is checked before a ready service is used, as the next analysis does call the
    // detector.
    EXPECT_EQ(Inference.BlazeFaceCalls, 0);

    Inference.Ready = true;
    Inference.AnswerNoFace();
    EXPECT_FALSE(Analyse());
    // With no face found, the landmark network has nothing to work on and is not run.
    EXPECT_EQ(Inference.SpigaCalls, 0);

    Inference.Throw("out of memory");
    // An error in a network reaches the caller as an exception, and is not turned into the empty
    // answer that stands for no face.
    EXPECT_THROW(Analyse(), std::runtime_error);
    FacePipeline::Initialize(nullptr);
    EXPECT_FALSE(Analyse());
}

TEST_F(Pipeline, SuggestsAQuarterTurnUnlessItSeesAnUprightFace) {
    EXPECT_EQ(FacePipeline::SuggestRotation(Photo), 0);
    EXPECT_FALSE(FacePipeline::LastDetectionEyesOk()) << "only Run sets it";
    Inference.AnswerNoFace();
    // No face upright suggests 90 degrees. A service that is not ready gives 0 instead, as nothing
    // has been looked at.
    EXPECT_EQ(FacePipeline::SuggestRotation(Photo), 90);
    Inference.Ready = false;
    EXPECT_EQ(FacePipeline::SuggestRotation(Photo), 0);
}

TEST(PoseClassifier, NeedsBothALargeYawAndAProtrudingNose) {
    const auto front = SyntheticFace::Front().Landmarks, profile = SyntheticFace::Profile().Landmarks;
    // Detected holds whether it is a profile and whether it faces left. A yaw of 20 is not enough
    // and 20.5 is; a negative one faces left. A front at -25 fails for its nose, and a list of 54
    // points ends just before landmark 54.
    const struct {
        std::vector<float> HeadPose;
        std::vector<Vec2> Landmarks;
        PoseClassifier::Classification Detected;
        bool ForcedFacingLeft;
    } cases[] = {{{20}, profile, {false, false}, false},   {{-20.5f}, profile, {true, true}, true},
                 {{20.5f}, profile, {true, false}, false}, {{-25}, front, {false, true}, true},
                 {{}, profile, {false, false}, true},      {{NAN}, profile, {false, false}, true},
                 {{-70}, {}, {false, false}, false},       {{70}, std::vector<Vec2>(54), {false, false}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(&c - cases);
        EXPECT_EQ(PoseClassifier::IsLateral(c.HeadPose, c.Landmarks, 1024), c.Detected);
        // When forced, the face counts as a profile in every case, and just the side it looks to
        // is still taken from the input.
        EXPECT_THAT(PoseClassifier::ForceLateral(c.HeadPose, c.Landmarks, 1024),
                    testing::FieldsAre(true, c.ForcedFacingLeft));
    }
}

} // namespace
} // namespace quorvane
