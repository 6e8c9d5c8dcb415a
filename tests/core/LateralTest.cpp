// From the segmentation mask to the profile line, its features, its landmarks and its chart.
#include "core/image/LandmarkLayout.h"
#include "core/lateral/LateralChartRenderer.h"
#include "core/lateral/LateralLandmarkFinder.h"
#include "core/lateral/MonotonicCornerFinder.h"
#include "core/lateral/PeakFinder.h"
#include "core/lateral/SagittalProfile.h"
#include "core/lateral/SavitzkyGolay.h"
#include "tests/core/CoreTest.h"

#include <numeric>
#include <random>

namespace quorvane {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Series = std::vector<double>;

// Side of the square the network reads and answers in; a mask holds 320 x 320 = 102400 values.
constexpr int MaskSide = 320;

template <typename Function>
Series Sampled(int count, Function function) {
    Series series;
    for (int i = 0; i < count; ++i)
        series.push_back(function(i));
    return series;
}

/// Spreads `value` to every pixel whose 10 x 10 window holds it, reading the whole window each time.
Bytes Spread(const Bytes& image, std::uint8_t value) {
    // The images hold just 0 and 255, so 255 - value is the opposite one. The window reaches five
    // pixels back but four ahead, and is cut off at the border of the mask.
    Bytes result(image.size(), 255 - value);
    for (int i = 0; i < MaskSide * MaskSide; ++i)
        for (int y = std::max(i / MaskSide - 5, 0); y <= std::min(i / MaskSide + 4, MaskSide - 1); ++y)
            for (int x = std::max(i % MaskSide - 5, 0); x <= std::min(i % MaskSide + 4, MaskSide - 1); ++x)
                if (image[y * MaskSide + x] == value)
                    result[i] = value;
    return result;
}

class Segmentation : public CoreTest {
protected:
    Bytes Process(const std::vector<float>& mask, Vec2i size) {
        // The answer has to be in place before ProcessImage asks the network for it. The photo's
        // content does not matter here, just its size, since the mask is given.
        Inference.AnswerMask(mask);
        return SagittalProfile::ProcessImage(Inference, FaceImage::Filled(size.X, size.Y, Black)).value();
    }
};

TEST_F(Segmentation, FeedsNormalisedPlanesTopRowFirst) {
    FaceImage photo = FaceImage::Filled(MaskSide, MaskSide, Black);
    // Row 1, column 2 lands at 1 x 320 + 2 = 322 in a plane, and the red, green and blue planes
    // follow one another 102400 values apart. The bytes 255, 51 and 102 become 1, 0.2 and 0.4
    // before the normalisation; alpha is not passed on.
    photo.RowFromTop(1)[2] = {255, 51, 102, 0};
    std::vector<float> input;
    // Keeps the tensor for the checks below and answers with an empty mask, which ProcessImage
    // must report as a failure.
    Inference.U2Net = [&](const std::vector<float>& tensor) {
        input = tensor;
        return std::vector<float>();
    };
    EXPECT_FALSE(SagittalProfile::ProcessImage(Inference, photo));
    ASSERT_EQ(input.size(), 307200u);
    EXPECT_EQ(input[322], (1 - 0.485f) / 0.229f);
    EXPECT_EQ(input[102400 + 322], (0.2f - 0.456f) / 0.224f);
    EXPECT_EQ(input[204800 + 322], (0.4f - 0.406f) / 0.225f);
}

TEST_F(Segmentation, ClosingByRowsAndColumnsEqualsTheFullWindow) {
    std::mt19937 random(1);
    std::vector<float> mask;
    Bytes binary;
    for (int i = 0; i < MaskSide * MaskSide; ++i) {
        const bool isFace = random() % 40 == 0;
        // The two values lie on either side of the threshold: 0.1255 x 255 is just over 32 and
        // counts as face, while exactly 32 / 255 does not. Face becomes 0 and background 255.
        mask.push_back(isFace ? 0.1255f : 32 / 255.0f);
        binary.push_back(isFace ? 0 : 255);
    }
    // Spreading the face first and the background second is a closing: it fills small gaps and
    // then takes the growth back. Swapped, the two passes would remove small spots instead.
    EXPECT_TRUE(Process(mask, {MaskSide, MaskSide}) == Spread(Spread(binary, 0), 255));
}

TEST_F(Segmentation, TracesTheLeftEdgeOfTheEnlargedMask) {
    // Doubled, the block from (20, 30) starts a quarter high at (39, 59); the closing then moves it by one.
    std::vector<float> mask(MaskSide * MaskSide);
    // The block covers columns 20 to 119 and the rows from 30 down to the bottom. Target column 39
    // reads the source at 0.5 x 39.5 - 0.5 = 19.25, hence the quarter; at the corner a quarter of
    // a quarter, 0.0625, stays under the threshold.
    for (int y = 30; y < MaskSide; ++y)
        std::fill_n(mask.begin() + y * MaskSide + 20, 100, 1.0f);
    const auto profile = SagittalProfile::ExtractSagittalProfile(Process(mask, {640, 640}), 640, 640);
    // One point for each row from 60 to 639.
    ASSERT_EQ(profile.Y.size(), 580u);
    EXPECT_EQ(Vec2i(profile.X[0], profile.Y[0]), Vec2i(41, 60)) << "the corner itself is only a sixteenth high";
    EXPECT_EQ(Vec2i(profile.X.back(), profile.Y.back()), Vec2i(40, 639));

    EXPECT_EQ(Process(std::vector<float>(mask.size(), 1), {3, 2}), Bytes(6, 0)) << "smaller than the kernel";
}

TEST(PeakFinder, ReportsTheMiddleOfAFlatTopAndNeverAnEnd) {
    // The flat top over 2 to 5 is reported at (2 + 5) / 2 = 3, cut to a whole index. The 9 at the
    // start and the two sixes at the end have no lower value on both sides, and the twos at 7 and
    // 8 lead up to 5, so none of them is a peak.
    const Series series{9, 1, 3, 3, 3, 3, 0, 2, 2, 5, 4, 6, 6};
    EXPECT_THAT(PeakFinder::FindPeaks(series), testing::FieldsAre(ElementsAre(3, 9), ElementsAre(3, 5)));
    EXPECT_THAT(PeakFinder::FindMinimaIndices(series), ElementsAre(1, 6, 10));
    EXPECT_THAT(PeakFinder::FindPeaks({}).Positions, IsEmpty());
}

TEST(PeakFinder, ThinsOutByHeightAndDistance) {
    const Series series{0, 3, 0, 0, 4, 0, 0, 5, 0};
    // The height limit includes the limit itself: the peak of 4 stays.
    EXPECT_THAT(PeakFinder::FindPeaks(series, 4).Positions, ElementsAre(4, 7));
    EXPECT_THAT(PeakFinder::FindPeaks(series, {}, 3).Positions, ElementsAre(1, 4, 7));
    // Higher peaks go first: 7 removes 4, which is three away, and 4 can then no longer remove 1.
    EXPECT_THAT(PeakFinder::FindPeaks(series, {}, 4).Positions, ElementsAre(1, 7)) << "a removed peak removes no other";
}

TEST(SavitzkyGolay, ReproducesAParabolaUpToItsEnds) {
    const auto near = [](const Series& expected) { return testing::Pointwise(testing::DoubleNear(1e-9), expected); };
    // A least squares fit of degree 2 gives a parabola back exactly, so the smoothed values and
    // both derivatives are known. Six samples are fewer than the window of 9 and must work as
    // well.
    for (const int n : {30, 6}) {
        const Series parabola = Sampled(n, [](int i) { return 0.5 * i * i + 3 * i + 1; });
        EXPECT_THAT(SavitzkyGolay::Filter(parabola, 9, 2, 0), near(parabola));
        EXPECT_THAT(SavitzkyGolay::Filter(parabola, 9, 2, 1), near(Sampled(n, [](int i) { return i + 3; })));
        EXPECT_THAT(SavitzkyGolay::Filter(parabola, 9, 2, 2), near(Series(n, 1)));
    }
    // A single spike of 35 brings out the weights of the five point window, -3, 12, 17, 12 and -3
    // over 35, as whole numbers.
    const Series response = SavitzkyGolay::Filter(Sampled(11, [](int i) { return i == 5 ? 35 : 0; }), 5, 2, 0);
    EXPECT_THAT(response, near({0, 0, 0, -3, 12, 17, 12, -3, 0, 0, 0}));
}

TEST(MonotonicCornerFinder, FindsBendsButNeitherReversalsNorBendsNearExtrema) {
    const MonotonicCornerFinder::Parameters parameters{{9, 13, 17}, 2, 0.035, 10, 32, 93, 16, 92, 0.75};
    const auto corners = [&](const Series& x, const std::vector<int>& extrema = {}) {
        return MonotonicCornerFinder::FindMonotonicCorners(x, parameters, extrema);
    };
    const auto near = [](int position) { return testing::AllOf(testing::Ge(position - 4), testing::Le(position + 4)); };
    // The slope is 0.2 up to 30, 1.2 up to 70 and 0.2 again, so the series keeps rising and has
    // two bends but no extremum.
    const Series ramp = Sampled(100, [](int i) { return 0.2 * i + std::clamp(i - 30, 0, 40); });
    EXPECT_THAT(corners(ramp), ElementsAre(near(30), near(70)));
    // An extremum six samples from the bend at 30 suppresses it; one seven samples away does not.
    EXPECT_THAT(corners(ramp, {24}), ElementsAre(near(70)));
    EXPECT_THAT(corners(ramp, {23}), ElementsAre(30, near(70)));

    const Series ridge = Sampled(200, [](int i) { return -std::abs(i - 100); });
    EXPECT_THAT(corners(ridge), testing::Not(testing::Contains(near(100))));
    EXPECT_THAT(corners(Series(200, 7)), IsEmpty());
    // These nine samples hold the bend at 30 but are too few to report it.
    EXPECT_THAT(corners(Series(ramp.begin() + 26, ramp.begin() + 35)), IsEmpty());
}

/// A flat profile over rows 0..399 at x = 50 + 300, into which each test carves what it needs.
class LateralLandmarks : public testing::Test {
protected:
    LateralLandmarks() {
        std::iota(Y.begin(), Y.end(), 0.0f);
        // Pairs of a frontal landmark's index and its row; the landmarks not named here stay on
        // row 200.
        for (const auto [index, row] : {Vec2i(35, 20), Vec2i(54, 150), Vec2i(57, 180), Vec2i(79, 220), Vec2i(8, 260),
                                        Vec2i(14, 320), Vec2i(16, 361)})
            Frontal[index].Y = row;
        // The fraction must be cut: the tests expect row 70, where rounding would give 71.
        Frontal[51].Y = 70.9f;
    }

    std::vector<Vec2> Find() const {
        return LateralLandmarkFinder::FindLateralLandmarks(X, Y, {}, Minima, Corners, 300, Frontal);
    }

    // Y copies X just for its length; the constructor then fills it with the row numbers.
    std::vector<float> X = std::vector<float>(400, 50), Y = X;
    std::vector<int> Minima, Corners;
    std::vector<Vec2> Frontal = std::vector<Vec2>(LandmarkLayout::Count, {0, 200});
};

TEST_F(LateralLandmarks, EachFollowsItsRule) {
    // On a flat profile the rows come from the frontal landmarks alone: 290 lies half way between
    // 260 and 320, and 340 half way between 320 and 361, cut to a whole row. The third point needs
    // a minimum, and there is none yet.
    EXPECT_THAT(Find(), ElementsAre(Vec2(350, 20), Vec2(350, 70), Vec2(-1, -1), Vec2(350, 180), Vec2(350, 290),
                                    Vec2(350, 340)));

    // The third and sixth points now follow small X values, 0 and 40, and the fourth and fifth
    // large ones, 70 and 65, with 300 added to each.
    Minima = {100, 160, 350};
    X[160] = 0;
    X[200] = 70;
    X[300] = 65;
    X[350] = 40;
    EXPECT_THAT(Find(), ElementsAre(Vec2(350, 20), Vec2(350, 70), Vec2(300, 160), Vec2(370, 200), Vec2(365, 300),
                                    Vec2(340, 350)));

    Corners = {170, 210};
    EXPECT_EQ(Find()[3], Vec2(370, 200));
    // 170 lies above the frontal row 180 and is passed over; of the two that remain, the upper one
    // wins.
    Corners = {170, 190, 195};
    EXPECT_EQ(Find()[3], Vec2(350, 190)) << "a corner above the deepest point";
}

TEST_F(LateralLandmarks, ARangeOnOneRowIsWidenedByTwo) {
    Frontal[16].Y = Frontal[14].Y;
    // Row 323 lies further left than 322, so the result shows that the widened range, 320 to 322,
    // ends before it.
    X[322] = 45;
    X[323] = 40;
    EXPECT_EQ(Find()[5], Vec2(345, 322));
}

TEST_F(LateralLandmarks, AFoldOnThePogonionMovesToTheCornerAbove) {
    X[318] = 51;
    X[323] = 48;
    EXPECT_EQ(Find()[4], Vec2(351, 318)) << "there is no corner yet";
    // Of these corners just 280 lies between the frontal rows 260 and 320. With 3 across and 5
    // down the two points count as a fold.
    Corners = {250, 280, 321};
    EXPECT_EQ(Find()[4], Vec2(350, 280));
    X[323] = 47;
    EXPECT_EQ(Find()[4], Vec2(351, 318)) << "4 across and 5 down is far enough apart";
}

TEST_F(LateralLandmarks, StayUnplacedWithoutTheirGuides) {
    // Without a minimum the third point would be unplaced even with its guides.
    Minima = {160};
    // Pairs of the number of guides left and the points unplaced. The counts must fall, since
    // growing the list again would add guides at (0, 0). 80 is just enough for the highest index
    // used, 79.
    for (const auto [guides, unplaced] : {Vec2i(80, 0), Vec2i(54, 2), Vec2i(16, 4), Vec2i(1, 5), Vec2i(0, 6)}) {
        Frontal.resize(guides);
        EXPECT_EQ(std::ranges::count(Find(), LateralLandmarkFinder::Unplaced), unplaced) << guides;
    }
}

TEST(LateralChartRenderer, ThePanelFitsTheProfile) {
    constexpr Rgba32 dot{20, 160, 20, 255};
    for (const auto [imageWidth, range, panelWidth] : {std::array{1024, 200, 445}, {1024, 400, 537}, {300, 200, 300}}) {
        FaceImage image = FaceImage::Filled(imageWidth, 256, Red);
        // The landmark at (-1, -1) is unplaced and must leave no dot. The other sits on the
        // vertical part of the line, at the smallest X, which is drawn 25 pixels into the panel;
        // its row 150 is kept.
        LateralChartRenderer::Overlay(image, {{{-1, -1}, {100, 150}}, {100, 100, 100.0f + range}, {100, 200, 200}});
        const int left = imageWidth - panelWidth;
        // To the left of the panel the photo stays untouched, and inside it no red shows through.
        // On the 300 pixel image the panel takes the full width.
        EXPECT_EQ(CountPixels(image, Red), left * 256);
        EXPECT_EQ(BoundsOfColor(image, dot), Bounds({left + 19, 144}, {left + 31, 156}));
        EXPECT_EQ(PixelFromTop(image, left + 25, 110), Black) << "the profile line";
        EXPECT_EQ(PixelFromTop(image, left + 10, 10), Black) << "the legend's frame";
        EXPECT_EQ(PixelFromTop(image, left + 248, 40), Black) << "the legend's frame";
    }
}

} // namespace
} // namespace quorvane
