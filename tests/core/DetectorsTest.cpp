// What the face and landmark detectors feed their networks, and how they read the answers.
#include "core/detect/BlazeFaceDetector.h"
#include "core/detect/GreedyNms.h"
#include "core/detect/ImageTensor.h"
#include "core/detect/SpigaLandmarkDetector.h"
#include "core/image/LandmarkLayout.h"
#include "tests/core/CoreTest.h"

#include <cmath>
#include <numbers>

namespace quorvane {
namespace {

using ImageUtils::Rect;
using Output = IQuorvaneInference::BlazeFaceOutput;
using Tensor = ScriptedInference::Tensor;

/// One candidate on the first anchor, whose centre is (4, 4).
Output Candidate(const Tensor& values, float logit = 5) {
    Output output = ScriptedInference::NoFaceOutput();
    ScriptedInference::SetAnchor(output, 0, logit, values);
    return output;
}

/// A network that takes the red pixels of its input for a face.
Output FindRed(const Tensor& tensor) {
    FaceImage input = FaceImage::Uninitialized(128, 128);
    for (int i = 0; i < 128 * 128; ++i)
        input.RowFromTop(i / 128)[i % 128] = tensor[3 * i] > 0 && tensor[3 * i + 2] == -1 ? Red : Black;
    const auto [min, max] = BoundsOfColor(input, Red);
    return Candidate(
        {(min.X + max.X + 1) / 2.0f - 4, (min.Y + max.Y + 1) / 2.0f - 4, max.X - min.X + 1.0f, max.Y - min.Y + 1.0f});
}

class BlazeFace : public CoreTest {
protected:
    std::optional<BlazeFaceDetector::Detection> Detect(const std::optional<Output>& answer) {
        Inference.BlazeFace = [answer](const Tensor&) { return answer; };
        return Detector.TryDetectBbox(FaceImage::Filled(129, 129, Black), 0);
    }

    BlazeFaceDetector Detector{&Inference};
};

TEST_F(BlazeFace, TurnsItsInputBySnappedQuarterTurns) {
    FaceImage photo = FaceImage::Filled(128, 128, Black);
    photo.RowFromTop(10)[30] = Red;
    const std::pair<int, Vec2i> cases[] = {{0, {30, 10}},   {40, {30, 10}},   {315, {30, 10}},  {45, {10, 30}},
                                           {450, {10, 30}}, {135, {97, 117}}, {-90, {117, 97}}, {225, {117, 97}}};
    for (const auto& [angle, expected] : cases) {
        Tensor wanted(128 * 128 * 3, -1);
        wanted[(expected.Y * 128 + expected.X) * 3] = 1;
        bool matches = false;
        Inference.BlazeFace = [&](const Tensor& tensor) {
            matches = tensor == wanted;
            return std::nullopt;
        };
        EXPECT_FALSE(Detector.TryDetectBbox(photo, angle));
        EXPECT_TRUE(matches) << angle;
    }
}

TEST_F(BlazeFace, GivesEveryLevelTheValueThatItsOwnStepsGive) {
    // Every level of every channel, each at a pixel of its own, as the network was trained: from -1 to 1.
    FaceImage photo = FaceImage::Uninitialized(128, 128);
    Tensor wanted;
    for (int y = 0; y < 128; ++y) {
        for (int x = 0; x < 128; ++x) {
            const int i = y * 128 + x;
            const Rgba32 pixel(i % 256, (i * 7 + 3) % 256, (i * 13 + 5) % 256, 255);
            photo.RowFromTop(y)[x] = pixel;
            for (const int level : {pixel.R, pixel.G, pixel.B})
                wanted.push_back(static_cast<float>(level) / 255 * 2 - 1);
        }
    }
    Inference.BlazeFace = [&](const Tensor& tensor) {
        EXPECT_EQ(tensor, wanted);
        return std::nullopt;
    };
    EXPECT_FALSE(Detector.TryDetectBbox(photo, 0));
}

TEST_F(BlazeFace, TheBoxLandsOnTheFaceWhateverTheRotationAndShape) {
    Inference.BlazeFace = FindRed;
    for (const Vec2i size : {Vec2i(401, 256), Vec2i(256, 400)}) {
        const Rect face{100, 140, 40, 70};
        FaceImage photo = FaceImage::Filled(size.X, size.Y, Black);
        FaceRenderer::DrawRect(photo, {100, 140}, {139, 209}, Red, 1, true, 1);
        for (const int rotation : {0, 90, 180, 270}) {
            SCOPED_TRACE(size.ToString() + " turned by " + std::to_string(rotation));
            const Rect box = Detector.TryDetectBbox(photo, rotation).value().Bbox;
            for (const auto field : {&Rect::X, &Rect::Y, &Rect::Width, &Rect::Height})
                EXPECT_NEAR(box.*field, face.*field, 1);
        }
    }
}

TEST_F(BlazeFace, TheMostProbableAnchorWins) {
    Output output = Candidate({0, 0, 8, 8}, 1);
    ScriptedInference::SetAnchor(output, 1, NAN, {0, 0, 8, 8});
    ScriptedInference::SetAnchor(output, (3 * 16 + 5) * 2 + 1, 2, {0, 0, 10, 20});
    EXPECT_EQ(Detect(output).value().Bbox, (Rect{39, 90, 10, 20})) << "the fine grid's cell (5, 3) lies at (44, 28)";

    ScriptedInference::SetAnchor(output, 512 + (6 * 8 + 2) * 6 + 5, 1000, {1, -2, 10, 20});
    EXPECT_THAT(Detect(output).value(), testing::FieldsAre(Rect{36, 16, 10, 20}, 1))
        << "the coarse grid's cell (2, 6) lies at (40, 104)";
    EXPECT_EQ(Detect(Candidate({0, 0, 8, 8}, 0)).value().Score, 0.5f);
}

TEST_F(BlazeFace, UnusableAnswersMeanNoFace) {
    const auto sized = [](int regressors, int scores) { return Output{Tensor(regressors, 8), Tensor(scores, 5)}; };
    const std::pair<const char*, std::optional<Output>> cases[] = {{"no answer", std::nullopt},
                                                                   {"three values a row", sized(3 * 896, 896)},
                                                                   {"ragged rows", sized(4 * 896 + 1, 896)},
                                                                   {"too few scores", sized(4 * 896, 895)},
                                                                   {"improbable", Candidate({60, 60, 50, 50}, -0.01f)},
                                                                   {"no width", Candidate({60, 60, 0, 50})},
                                                                   {"no centre", Candidate({NAN, 60, 50, 50})},
                                                                   {"endless", Candidate({60, 60, 50, HUGE_VALF})},
                                                                   {"far outside", Candidate({3e38f, 60, 3e38f, 50})}};
    for (const auto& [name, answer] : cases)
        EXPECT_FALSE(Detect(answer)) << name;

    EXPECT_TRUE(Detect(sized(4 * 896, 896)));
    EXPECT_FALSE(Detector.LastDetectionEyesOk()) << "four values a row hold no keypoints";
}

TEST_F(BlazeFace, ChecksThatTheEyesSitLikeThoseOfAnUprightFace) {
    const struct {
        const char* Name;
        Tensor Row;
        bool EyesOk;
    } cases[] = {{"upright", {60, 60, 100, 100, 40, 40, 80, 40}, true},
                 {"one eye too low", {60, 60, 100, 100, 40, 40, 40, 81}, false},
                 {"beside the box", {60, 60, 100, 100, -24, 40, 20, 40}, true},
                 {"too far beside the box", {60, 60, 100, 100, -26, 40, 20, 40}, false},
                 {"too close for the box", {60, 60, 100, 100, 40, 40, 51, 40}, false},
                 {"too far apart", {60, 60, 100, 100, 14, 40, 105, 40}, false},
                 {"five pixels apart", {60, 60, 10, 10, 57, 58, 62, 58}, false}};
    for (const auto& c : cases) {
        EXPECT_TRUE(Detect(Candidate(c.Row))) << c.Name;
        EXPECT_EQ(Detector.LastDetectionEyesOk(), c.EyesOk) << c.Name;
    }
    EXPECT_FALSE(Detect(Candidate({260, 60, 100, 100, 240, 40, 280, 40})));
    EXPECT_TRUE(Detector.LastDetectionEyesOk()) << "the check outlives a box that misses the photo";
}

TEST(GreedyNms, OnlyKeptBoxesSuppressAndOnlyAboveTheThreshold) {
    const ScoredBox boxes[] = {{{4, 0}, {10, 1}, 0.7f}, {{0, 0}, {6, 1}, 0.9f}, {{2, 0}, {8, 1}, 0.8f}};
    EXPECT_THAT(GreedyNms(boxes, 0.3f), ElementsAre(1, 0));
    EXPECT_THAT(GreedyNms(boxes, 0.5f), ElementsAre(1, 2, 0));
}

using Spiga = CoreTest;

TEST_F(Spiga, SeesTheWindowTopDownAndAnswersInPhotoPixels) {
    // This box gives scale 1 and puts buffer pixel (70, 120), which is top-left (70, 179), on window pixel (128, 127).
    FaceImage photo = FaceImage::Filled(200, 300, White);
    for (int y = 168; y <= 170; ++y)
        std::ranges::fill(photo.RowFromTop(y).subspan(74, 3), Rgba32{255, 51, 0, 255});
    Inference.Spiga = [](const Tensor& tensor) {
        const auto at = [&](int x, int y) {
            return std::array{tensor[y * 256 + x], tensor[65536 + y * 256 + x], tensor[131072 + y * 256 + x]};
        };
        EXPECT_THAT(at(133, 117), ElementsAre(1, 0.2f, 0)) << "the middle of the spot";
        EXPECT_THAT(at(58, 117), ElementsAre(1, 1, 1)) << "the photo's first column";
        EXPECT_THAT(at(57, 117), ElementsAre(0, 0, 0)) << "left of the photo";
        return IQuorvaneInference::SpigaOutput{Tensor(2 * LandmarkLayout::Count, 0.5f), {1, 2, 3}};
    };
    const auto face = SpigaLandmarkDetector(&Inference).Detect(photo, {20, 40, 100, 160}).value();
    EXPECT_EQ(face.Landmarks, std::vector<Vec2>(LandmarkLayout::Count, {70, 180}));
    EXPECT_THAT(face.HeadPose, ElementsAre(1, 2, 3));
}

TEST(AreaWindow, AveragesEachFootprintAndMirrorsWithThePhoto) {
    // Columns alternately black and white: sampled at every other pixel they would read all black or all white.
    FaceImage stripes = FaceImage::Filled(40, 30, Black);
    for (int y = 0; y < 30; ++y)
        for (int x = 1; x < 40; x += 2)
            stripes.Row(y)[x] = White;
    const Tensor halved = AreaWindowTensor(stripes, 0.5f, {0, 0}, 16);
    EXPECT_FLOAT_EQ(halved[5 * 16 + 5], 0.5f) << "as much of the white columns as of the black ones";
    // The window's top left is the photo's, the centre of its first pixel that of the photo's. Its footprint reaches
    // a photo pixel either way; of the rows, only 29 lies under it, with 1/4, and of the columns, 1 counts 1/4.
    EXPECT_FLOAT_EQ(halved[0], 0.25f * 0.25f) << "beyond the photo, it is black";

    // Magnified, it interpolates between the two columns nearest each window pixel.
    const Tensor magnified = AreaWindowTensor(stripes, 2, {-0.5f, 0}, 8);
    EXPECT_FLOAT_EQ(magnified[3 * 8], 0.25f) << "a quarter of the way to the white column";

    FaceImage photo = FaceImage::Uninitialized(57, 41);
    for (std::size_t i = 0; i < photo.Pixels().size(); ++i)
        photo.Pixels()[i] = Rgba32(i * 7 % 256, i * 13 % 256, i * 29 % 256, 255);
    FaceImage mirrored = photo.Clone();
    ImageUtils::FlipHorizontal(mirrored);
    constexpr float scale = 0.37f;
    constexpr int side = 24;
    const Vec2 offset(-3.3f, 2.1f);
    // The mirrored window puts the photo's right edge where the plain one puts its left edge.
    const Tensor plain = AreaWindowTensor(photo, scale, offset, side);
    const Tensor flipped = AreaWindowTensor(mirrored, scale, {side - 1 - scale * 56 - offset.X, offset.Y}, side);
    for (int i = 0; i < 3 * side * side; ++i) {
        const int row = i / side, column = i % side;
        ASSERT_NEAR(plain[i], flipped[row * side + side - 1 - column], 1e-5) << row << ", " << column;
    }
    // Shared out in uneven bands of rows, or between more threads than there are rows, it is the same to the bit.
    for (const int threads : {1, 7, 100}) {
        BandsBackwards bands(threads);
        EXPECT_EQ(AreaWindowTensor(photo, scale, offset, side, &bands), plain) << threads << " threads";
    }
}

TEST(TurnedWindow, ShowsEachPointWhereTheTurnPutsItAndMirrorsWithThePhoto) {
    // Red counts the columns and green the rows from the bottom: any average of them, and any interpolation, is the
    // value at the point it stands for, so each window pixel tells which buffer point it shows.
    FaceImage ramps = FaceImage::Uninitialized(256, 256);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            ramps.Row(y)[x] = Rgba32(x, y, 0, 255);
    constexpr int side = 32;
    constexpr float scale = 0.5f;
    const Vec2 centre(120.4f, 131.7f);
    for (const auto& [degrees, fine] : {std::pair{0.0f, 2}, {7.0f, 2}, {-30.0f, 2}, {7.0f, 1}, {-30.0f, 1}}) {
        const float angle = degrees * std::numbers::pi_v<float> / 180;
        BandsBackwards bands(3);
        const Tensor window = TurnedWindowTensor(ramps, scale, centre, angle, side, fine, &bands);
        for (const auto& [column, row] : {std::pair{0, 0}, {31, 5}, {16, 16}, {9, 27}}) {
            // Window point middle + scale * R(angle) * (p - centre) shows buffer point p.
            const Vec2 fromMiddle = (Vec2(column + 0.5f, row + 0.5f) - Vec2(16, 16)) / scale;
            const Vec2 shown = centre + Vec2(std::cos(angle) * fromMiddle.X + std::sin(angle) * fromMiddle.Y,
                                             -std::sin(angle) * fromMiddle.X + std::cos(angle) * fromMiddle.Y);
            const std::size_t at = static_cast<std::size_t>(side - 1 - row) * side + column;
            EXPECT_NEAR(window[at] * 255, shown.X - 0.5f, 1e-3)
                << degrees << " degrees, " << fine << " across, " << column << ", " << row;
            EXPECT_NEAR(window[side * side + at] * 255, shown.Y - 0.5f, 1e-3) << degrees << " degrees, " << fine;
        }
    }

    FaceImage photo = FaceImage::Uninitialized(57, 41);
    for (std::size_t i = 0; i < photo.Pixels().size(); ++i)
        photo.Pixels()[i] = Rgba32(i * 7 % 256, i * 13 % 256, i * 29 % 256, 255);
    FaceImage mirrored = photo.Clone();
    ImageUtils::FlipHorizontal(mirrored);
    const Vec2 at(25.3f, 19.6f);
    for (const int fine : {1, 2}) {
        const Tensor plain = TurnedWindowTensor(photo, 0.6f, at, 0.2f, 24, fine);
        BandsBackwards five(5);
        const Tensor flipped = TurnedWindowTensor(mirrored, 0.6f, {57 - at.X, at.Y}, -0.2f, 24, fine, &five);
        for (int i = 0; i < 3 * 24 * 24; ++i)
            ASSERT_NEAR(plain[i], flipped[i / 24 * 24 + 23 - i % 24], 1e-5) << fine << " across, " << i;
        // A video's numbers may not depend on how many threads cut its windows.
        for (const int threads : {1, 7, 100}) {
            BandsBackwards bands(threads);
            EXPECT_EQ(TurnedWindowTensor(photo, 0.6f, at, 0.2f, 24, fine, &bands), plain) << threads << " threads";
        }
    }
}

/// A photo with a red and a blue spot, and a network that finds them wherever they lie in its window and places the
/// landmarks between them. Like a real network, it is drawn a little towards the middle of its window.
class SpigaOnSpots : public CoreTest {
protected:
    SpigaOnSpots() {
        Photo = FaceImage::Filled(600, 500, Black);
        for (int y = 0; y < 500; ++y) {
            for (int x = 0; x < 600; ++x) {
                const Vec2 at(x, 499 - y);
                if (Vec2::Distance(at, RedSpot) < 9)
                    Photo.Row(y)[x] = Red;
                else if (Vec2::Distance(at, BlueSpot) < 9)
                    Photo.Row(y)[x] = {0, 0, 255, 255};
            }
        }
        Inference.Spiga = [](const Tensor& tensor) {
            const auto centroid = [&](int channel) {
                Vec2 sum{};
                float weight = 0;
                for (int i = 0; i < 256 * 256; ++i) {
                    const int column = i % 256, row = i / 256;
                    sum = sum + Vec2(column, row) * tensor[channel * 65536 + i];
                    weight += tensor[channel * 65536 + i];
                }
                return sum / weight;
            };
            const Vec2 red = centroid(0), blue = centroid(2);
            const Vec2 pull = (Vec2(127.5f, 127.5f) - (red + blue) / 2) * 0.02f;
            // Like a face, the answer turns with the spots: the points stand off the line between them at right
            // angles to it, and a little further for the second eye than for the first.
            const Vec2 aside(red.Y - blue.Y, blue.X - red.X);
            IQuorvaneInference::SpigaOutput output{.HeadPose = {0, 0, 0}};
            for (int k = 0; k < LandmarkLayout::Count; ++k) {
                const Vec2 point =
                    red + (blue - red) * (k / (LandmarkLayout::Count - 1.0f)) + aside * ((k % 7) * 0.03f);
                output.Landmarks.push_back((point.X + pull.X) / 256);
                output.Landmarks.push_back((point.Y + pull.Y) / 256);
            }
            return output;
        };
    }

    /// Where the network's answer lies in the photo, in top-left pixels.
    static Vec2 Expected(int k) {
        return RedSpot + (BlueSpot - RedSpot) * (k / (LandmarkLayout::Count - 1.0f)) +
               Vec2(0, (k % 7) * 0.03f * Vec2::Distance(BlueSpot, RedSpot));
    }

    static constexpr Vec2 RedSpot{250.3f, 240.6f}, BlueSpot{350.3f, 240.6f};
    FaceImage Photo;
};

TEST_F(SpigaOnSpots, PlacesTheWindowOnTheAnswerUntilTheBoxNoLongerMatters) {
    std::vector<std::vector<Vec2>> answers;
    // About as large as the boxes of the face detector, and as far off as they may be.
    for (const Rect box : {Rect{260, 209, 80, 80}, Rect{252, 214, 86, 80}, Rect{266, 203, 76, 84}}) {
        Inference.SpigaCalls = 0;
        const auto face = SpigaLandmarkDetector(&Inference).Detect(Photo, box).value();
        answers.push_back(face.Landmarks);
        // The second eye stands lower on screen than the first, by atan(0.00375 / (8 / 97)) degrees of roll, which
        // the network, seeing the face levelled, leaves to the window.
        EXPECT_NEAR(face.HeadPose.at(2), 2.603f, 0.05f);
        EXPECT_LE(Inference.SpigaCalls, SpigaLandmarkDetector::MaxPasses);
        EXPECT_GT(Inference.SpigaCalls, 1) << "the box's window does not match the face";
    }
    for (const auto& answer : answers) {
        for (int k : {0, 40, LandmarkLayout::Count - 1}) {
            EXPECT_NEAR(Vec2::Distance(answer[k], answers[0][k]), 0, 0.01) << k;
            EXPECT_NEAR(Vec2::Distance(answer[k], Expected(k)), 0, 1) << k << ": the pull where the window settles";
        }
    }
}

TEST_F(SpigaOnSpots, StartsWhereTheFaceWasInTheFrameBefore) {
    const SpigaLandmarkDetector detector(&Inference);
    const Rect box{260, 209, 80, 80};
    const auto settled = detector.Detect(Photo, box).value().Landmarks;

    Inference.SpigaCalls = 0;
    const auto followed = detector.Detect(Photo, box, settled).value();
    EXPECT_EQ(Inference.SpigaCalls, 1) << "the window lies where the landmarks put it";
    EXPECT_NEAR(Vec2::Distance(followed.Landmarks[50], settled[50]), 0, 0.01);
    EXPECT_NEAR(followed.HeadPose.at(2), 2.603f, 0.05f) << "levelled too, the window takes the roll";

    // Landmarks of another face, or of a face that has moved away, leave the box to place the window.
    std::vector<Vec2> elsewhere = settled;
    for (Vec2& point : elsewhere)
        point = point + Vec2(40, 0);
    Inference.SpigaCalls = 0;
    EXPECT_NEAR(Vec2::Distance(detector.Detect(Photo, box, elsewhere).value().Landmarks[50], settled[50]), 0, 0.01);
    EXPECT_EQ(Inference.SpigaCalls, 2);
}

TEST_F(SpigaOnSpots, AFaceTurnedAsideKeepsTheBoxsWindow) {
    const auto frontal = Inference.Spiga;
    Inference.Spiga = [&](const Tensor& tensor) {
        auto output = frontal(tensor);
        output->HeadPose = {-60, 0, 0};
        return output;
    };
    EXPECT_TRUE(SpigaLandmarkDetector(&Inference).Detect(Photo, {260, 209, 80, 80}));
    EXPECT_EQ(Inference.SpigaCalls, 1);
}

TEST_F(Spiga, ShortOrNonFiniteAnswersMeanNoLandmarks) {
    const auto detects = [&](const Tensor& values) {
        Inference.Spiga = [&](const Tensor&) { return IQuorvaneInference::SpigaOutput{values}; };
        return SpigaLandmarkDetector(&Inference).Detect(SyntheticFace::Photo(64, 64), {8, 8, 40, 40}).has_value();
    };
    EXPECT_FALSE(detects(Tensor(195, 0.5f)));
    for (const float wild : {NAN, HUGE_VALF, 3e38f}) {
        Tensor values(197, 0.5f);
        values[196] = wild;
        EXPECT_TRUE(detects(values)) << "further values are not read";
        values[195] = wild;
        EXPECT_FALSE(detects(values)) << wild;
    }
}

} // namespace
} // namespace quorvane
