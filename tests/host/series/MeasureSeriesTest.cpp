// Series, their CSV text and their chart.
#include "core/measures/FaceMeasureContext.h"
#include "core/measures/QuorvaneMeasures.h"
#include "host/series/FrameChartRenderer.h"
#include "tests/support/SyntheticFace.h"

#include <gmock/gmock.h>

namespace quorvane {
namespace {

using namespace testing;
using FrameChartRenderer::Palette;
using MeasureSeries::Compute;
using platform::Pixel;
using platform::Texture;

// Checks how measures taken over a clip's frames become named series, and how those turn into CSV
// text and a line chart. Compute runs the measures over a range of frame records and yields the
// item names in order, with one value per frame for each name. The frame number travels inside a
// record's scale, so a scripted measure can tell which frame it is asked about. The chart tests
// skip Compute and build their series by SeriesOf.
constexpr float NaN = std::numeric_limits<float>::quiet_NaN();

/// Answers by the frame's scale, which these tests use as its number.
class ScriptedMeasure : public FaceMeasureBase {
public:
    // The one declared item, "off", is declared as false and gets no column; names that an answer
    // brings undeclared still get theirs.
    explicit ScriptedMeasure(std::function<MeasureValues(float frame)> answer)
        : FaceMeasureBase(Views::Both, {{"off", false}}), _answer(std::move(answer)) {}
    std::string Label() const override { return "Scripted"; }
    MeasureValues Calc(FaceMeasureContext& ctx, bool) const override { return _answer(ctx.Pix2mm()); }

private:
    std::function<MeasureValues(float)> _answer;
};

// Record 0 keeps its default Analysis, from which the measures read a scale of 0, so the numbering
// still starts at 0.
std::vector<FrameRecord> NumberedRecords(int count) {
    std::vector<FrameRecord> records(count);
    for (int i = 1; i < count; ++i)
        records[i].Analysis = FaceAnalysisMeta{.Pix2mm = static_cast<float>(i)};
    return records;
}

// Names the items z, y, x and so on, against the alphabet, so that the order of ItemNames differs
// from a sorted one. FrameCount comes from the first item, so there must be at least one.
MeasureSeries::Result SeriesOf(const std::vector<std::vector<float>>& items) {
    MeasureSeries::Result data{.FrameCount = static_cast<int>(items.front().size())};
    for (const std::vector<float>& values : items)
        data.Series[data.ItemNames.emplace_back(1, static_cast<char>('z' - data.ItemNames.size()))] = values;
    return data;
}

Pixel PixelAt(const Texture& chart, int x, int rowFromBottom) {
    return chart.Pixels()[rowFromBottom * chart.Width() + x];
}

TEST(MeasureSeries, CoversTheRangeCutToTheClip) {
    MeasureList measures;
    measures.push_back(std::make_unique<ScriptedMeasure>([](float frame) { return MeasureValues{{"n", frame}}; }));
    const std::vector<FrameRecord> records = NumberedRecords(6);
    // A start below 0 moves to 0 before the count applies, so -2 with 2 gives frames 0 and 1. A
    // count of -1 means up to the last frame, and the largest int must not overflow when added to
    // the start.
    const std::tuple<int, int, std::vector<float>> cases[] = {
        {3, 2, {3, 4}},  {3, -1, {3, 4, 5}}, {3, std::numeric_limits<int>::max(), {3, 4, 5}},
        {-2, 2, {0, 1}}, {12, 4, {}},        {1, 0, {}}};
    for (const auto& [start, count, expected] : cases) {
        MeasureSeries::Result result = Compute(records, measures, start, count);
        EXPECT_EQ(result.FrameCount, std::ssize(expected));
        EXPECT_EQ(result.Series["n"], expected) << start << ", " << count;
    }
}

TEST(MeasureSeries, KeepsZeroWhereAMeasureGaveNothing) {
    MeasureList measures;
    measures.push_back(std::make_unique<ScriptedMeasure>([](float frame) -> MeasureValues {
        if (frame == 1)
            throw std::runtime_error("no");
        return frame == 0 ? MeasureValues{{"off", 1}, {"b", 5}} : MeasureValues{{"late", 7}, {"off", 1}, {"b", NaN}};
    }));
    measures.push_back(std::make_unique<ScriptedMeasure>([](float frame) { return MeasureValues{{"a", frame}}; }));
    measures.push_back(std::make_unique<ScriptedMeasure>([](float) { return MeasureValues{{"disabled", 1}}; }));
    measures.back()->Enabled = false;

    // Columns follow the first appearance of each item: b and a in frame 0, late in frame 2, with
    // 0 in its earlier rows. Frame 1 threw, so b is 0 there, while the other measure still gives
    // 1. A NaN that a measure returned itself is kept, and a rate of 0 gives the time 0.00.
    EXPECT_EQ(MeasureSeries::ToCsv(Compute(NumberedRecords(3), measures, 0, -1), 0, 0),
              "frame,time,b,a,late\n0,0.00,5,0,0\n1,0.00,0,1,0\n2,0.00,NaN,2,7\n");
}

TEST(MeasureSeries, FollowsAnOpeningMouthAndLeavesSkinToneOut) {
    std::vector<FrameRecord> records;
    for (const float opening : {10.0f, 20.0f, 40.0f})
        records.push_back({SyntheticFace::FrontWithMouthOpen(opening).Landmarks, FaceAnalysisMeta{.Pix2mm = 0.5f}});
    const MeasureSeries::Result result = Compute(records, QuorvaneMeasures::AllMeasures(), 0, -1);

    EXPECT_THAT(result.Series.at("dental_area"), ElementsAre(300, 600, 1200));
    for (const MeasureItemInfo& item : MeasureSkinTone().Items)
        EXPECT_THAT(result.ItemNames, Not(Contains(item.Name)));
}

TEST(MeasureSeries, CsvCountsFramesAndTimeFromTheStartFrame) {
    // The start frame 10 at a rate of 30 gives 10 / 30 = 0.33. Values are rounded to four
    // decimals, so 0.00004 becomes 0.
    EXPECT_EQ(MeasureSeries::ToCsv(SeriesOf({{0.5f, 2}, {-1234.56789f, 0.00004f}}), 30, 10),
              "frame,time,z,y\n10,0.33,0.5,-1234.5679\n11,0.37,2,0\n");
}

TEST(FrameChart, TheAxisSpansTheFiniteValuesWithAMargin) {
    // The margin is 8% of the span at each end: -15 to 10 spans 25, so 2 is added on both sides.
    // Equal values are first widened by 1 each way: 5 becomes 4 to 6, then 3.84 to 6.16. Without a
    // finite value the axis is 0 to 1 before its margin.
    const std::tuple<std::vector<float>, float, float> cases[] = {
        {{10, NaN, -15, std::numeric_limits<float>::infinity()}, -17, 12},
        {{5, 5}, 3.84f, 6.16f},
        {{0, 0}, -1.16f, 1.16f},
        {{NaN}, -0.08f, 1.08f}};
    for (const auto& [values, min, max] : cases)
        EXPECT_THAT(FrameChartRenderer::Range(SeriesOf({values})), FieldsAre(FloatEq(min), FloatEq(max)));
}

TEST(FrameChart, DrawsLinesOverTheGridAndBreaksThemAtGaps) {
    // On the axis -8 to 108, the values 0 and 100 lie in the rows 26 and 357.
    std::vector<std::vector<float>> items(11, std::vector(6, NaN));
    // Six frames across 101 columns lie 20 apart, so column 40 is frame 2, the gap in this item.
    items[0] = {0, 0, NaN, 100, 100, 100};
    // A lone point has no neighbour to be joined to and leaves no ink.
    items[1] = {NaN, NaN, 50, NaN, NaN, NaN};
    items[2] = {NaN, NaN, NaN, NaN, 100, 100};
    // Item 10 has the colour of item 0 again, so column 70 shows Palette[0] at both 0 and 100.
    items[10] = {NaN, NaN, NaN, 0, 0, NaN};
    const Texture chart = FrameChartRenderer::Render(SeriesOf(items), 101, 384);

    const auto inkedRows = [&](int x, Pixel color) {
        std::vector<int> rows;
        for (int y = 0; y < chart.Height(); ++y) {
            if (PixelAt(chart, x, y) == color)
                rows.push_back(y);
        }
        return rows;
    };
    EXPECT_THAT(inkedRows(40, {220, 220, 220, 255}), ElementsAre(96, 192, 287));
    EXPECT_THAT(inkedRows(40, {250, 250, 250, 255}), SizeIs(384 - 3));
    EXPECT_THAT(inkedRows(0, Palette[0]), ElementsAre(25, 26, 27));
    EXPECT_THAT(inkedRows(70, Palette[0]), ElementsAre(25, 26, 27, 356, 357, 358));
    // Items 0 and 2 overlap here, and the later one is drawn on top.
    EXPECT_THAT(inkedRows(100, Palette[2]), ElementsAre(356, 357, 358));
}

TEST(FrameChart, ThinsOutSeriesOfTwoHundredFramesAndMore) {
    for (const auto& [frameCount, showsOddFrames] : {std::pair(199, true), std::pair(200, false)}) {
        // The chart is as wide as the series is long, so column 1 is frame 1; from 200 frames on,
        // that frame's spike is not drawn.
        std::vector<float> spike(frameCount, 0);
        spike[1] = 100;
        const Texture chart = FrameChartRenderer::Render(SeriesOf({spike}), frameCount, 384);
        EXPECT_EQ(PixelAt(chart, 1, 357) == Palette[0], showsOddFrames) << frameCount;
    }
}

} // namespace
} // namespace quorvane
