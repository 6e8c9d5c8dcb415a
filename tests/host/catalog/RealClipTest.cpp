// A real clip along the whole road: networks, catalog, series, CSV and chart.
#include "core/image/LandmarkLayout.h"
#include "core/measures/QuorvaneMeasures.h"
#include "core/pipeline/FacePipeline.h"
#include "harness/SampleData.h"
#include "host/inference/TellurQuorvaneInference.h"
#include "host/series/FrameChartRenderer.h"
#include "host/video/VideoAnalyzer.h"
#include "tests/host/catalog/CatalogFixture.h"

namespace quorvane::test {
namespace {

using namespace testing;

class RealClip : public CatalogFixture {
protected:
    // Load comes before Initialize, because the pipeline is handed a plain pointer to these
    // networks and has to find them loaded when the first frame arrives.
    RealClip() {
        _inference.Load();
        FacePipeline::Initialize(&_inference);
    }
    // A destructor's body runs before the members are destroyed, so the pipeline lets go of
    // _inference while it still exists.
    ~RealClip() override { FacePipeline::Initialize(nullptr); }

private:
    TellurQuorvaneInference _inference;
};

TEST_F(RealClip, OfSomeoneTalkingShowsTheMouthOpenAndClose) {
    constexpr int FrameCount = 75;
    const std::filesystem::path video = SampleDataPath("video/grid_bbaf2n.mp4");
    if (!std::filesystem::exists(video))
        GTEST_SKIP() << "No sample clip at " << video << "; QUORVANE_DATA names the sample data's folder";

    // The analysis and SaveVideo both work on the staged path, so staging has to finish first.
    const std::filesystem::path staged = _platform.Await(Catalog().StageVideo(video));
    const VideoAnalyzer::Result analysis = _platform.Await(VideoAnalyzer::AnalyzeAsync(staged, {}, {}));
    ASSERT_EQ(analysis.Outcome, VideoAnalyzer::Outcome::Ok);
    const auto entry =
        _platform.Await(Catalog().SaveVideo(staged, analysis.Frames, analysis.Fps, analysis.Thumbnail, "import", true));

    const auto clip = Reopen().LoadClip(entry->Id);
    ASSERT_TRUE(clip);
    ASSERT_EQ(clip->Count(), FrameCount);
    // The crop read back from the stored clip must equal the thumbnail in each pixel, so a lossy
    // round trip would fail here.
    EXPECT_TRUE(std::ranges::equal(clip->Source().GetAlignedCrop(0).Pixels(), analysis.Thumbnail.Pixels()));
    for (const FrameRecord& record : clip->Frames()) {
        // Pix2mm is a scale per frame that makes the pupils 63 mm apart: pupils 126 pixels apart
        // need 0.5. A frame stored without an analysis makes value() throw, which fails the test
        // too.
        const float pupilsMm =
            Vec2::Distance(record.Wflw98[LandmarkLayout::RightPupil], record.Wflw98[LandmarkLayout::LeftPupil]) *
            record.Analysis.value().Pix2mm;
        EXPECT_NEAR(pupilsMm, 63, 0.01);
    }

    MeasureList measures;
    measures.push_back(std::make_unique<MeasureEyeArea>());
    measures.push_back(std::make_unique<MeasureDentalArea>());
    const MeasureSeries::Result series = MeasureSeries::Compute(clip->Frames(), measures, 0, -1);
    const std::vector<float>& mouthArea = series.Series.at("dental_area");
    const auto widest = std::ranges::max_element(mouthArea);
    // At 25 frames a second the allowed frames, 21 to 54, run from 0.84 to 2.16 seconds.
    EXPECT_THAT(widest - mouthArea.begin(), AllOf(Gt(20), Lt(55))) << "the sentence fills the middle second";
    EXPECT_THAT(*widest, AllOf(Gt(200), Lt(500))) << "square millimetres";
    EXPECT_LT(std::max(mouthArea.front(), mouthArea.back()), 20) << "the lips are closed before and after it";

    const std::string csv = MeasureSeries::ToCsv(series, clip->Fps(), 0);
    // The last of 75 frames has index 74, and 74 / 25 gives its time, 2.96 seconds.
    EXPECT_THAT(csv, AllOf(HasSubstr("\n74,2.96,"), Not(HasSubstr("NaN"))));
    // One header and 75 rows make 76 lines. Each has a frame, a time and the items, so n items
    // take n + 1 commas.
    EXPECT_EQ(std::ranges::count(csv, ','), (FrameCount + 1) * (std::ssize(series.ItemNames) + 1));

    const platform::Texture chart = FrameChartRenderer::Render(series, 1024, 384);
    const auto mouthItem = std::ranges::find(series.ItemNames, "dental_area") - series.ItemNames.begin();
    // Frame 0 falls on column 0 and frame 74 on column 1023; frame 37 would give 37 * 1023 / 74 =
    // 511, rounded down.
    const auto peakX = static_cast<int>((widest - mouthArea.begin()) * 1023 / (FrameCount - 1));
    EXPECT_EQ(PixelFromTop(chart, peakX, 26), FrameChartRenderer::Palette[mouthItem]) << "just below the top margin";
}

} // namespace
} // namespace quorvane::test
