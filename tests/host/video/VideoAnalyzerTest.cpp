// The frame-by-frame analysis, with scripted networks.
#include "host/video/VideoAnalyzer.h"
#include "core/image/LandmarkLayout.h"

#include "core/pipeline/FacePipeline.h"
#include "harness/SampleData.h"
#include "harness/TestVideo.h"
#include "host/image/StyleGanCrop.h"
#include "host/video/VideoDecoderFactory.h"
#include "platform/loop/FrameLoop.h"
#include "tests/support/FakeJavaDecoder.h"
#include "tests/support/ScriptedInference.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

namespace quorvane::test {
namespace {

using namespace platform;
using namespace testing;
using VideoAnalyzer::Outcome;

// Drives the frame-by-frame analysis of a ten-frame clip, with networks that give scripted
// answers. Start opens whatever _path names at that moment and runs up to its first pause; the
// tests then step the platform until the task is done. Each frame passed adds one entry to
// _progress, which the checks read and which also decides when a cancel request turns true.
// FacePipeline is given a pointer to the fixture's networks, so the destructor clears it before
// they go.
class VideoAnalyzerTest : public Test {
protected:
    VideoAnalyzerTest() { FacePipeline::Initialize(&_networks); }
    ~VideoAnalyzerTest() override { FacePipeline::Initialize(nullptr); }

    Task<VideoAnalyzer::Result> Start(std::function<bool()> cancelRequested = nullptr) {
        return VideoAnalyzer::AnalyzeAsync(
            _path, [this](int done, int total) { _progress.emplace_back(done, total); }, std::move(cancelRequested));
    }

    // A run that was cancelled, could not open its video or found no face hands out nothing, not
    // even the frame rate.
    static void ExpectEmpty(const VideoAnalyzer::Result& result, Outcome outcome) {
        EXPECT_EQ(result.Outcome, outcome);
        EXPECT_TRUE(result.Frames.empty() && result.Fps == 0 && !result.Thumbnail);
    }

    TestPlatform _platform{PlatformKind::Android};
    ScriptedInference _networks;
    // Uses the folder of _platform, so it must be declared after it.
    std::filesystem::path _path = WriteVideo(_platform.Dir() / "clip.mp4", 10, NumberedFrame, {.Fps = 25});
    std::vector<std::pair<int, int>> _progress;
};

TEST_F(VideoAnalyzerTest, KeepsTheFramesWithAFaceAndCutsTheThumbnailFromTheFirst) {
    std::vector<std::optional<SyntheticFace::Face>> faces(10);
    faces[3] = faces[8] = SyntheticFace::Front();
    // Turned far enough to be a profile, were the pose not forced.
    faces[3]->HeadPose = {60, 1, 2};
    faces[8]->HeadPose.clear();
    _networks.AnswerFaces(faces);

    const auto result = _platform.Await(VideoAnalyzer::AnalyzeAsync(_path, nullptr, nullptr));
    EXPECT_EQ(result.Outcome, Outcome::Ok);
    EXPECT_EQ(result.Fps, 25);
    ASSERT_THAT(result.Frames,
                ElementsAre(Field(&VideoFrameData::SourceFrame, 3), Field(&VideoFrameData::SourceFrame, 8)));
    const VideoFrameData& first = result.Frames[0];
    EXPECT_THAT(first.HeadPose, ElementsAre(60, 1, 2));
    EXPECT_THAT(result.Frames[1].HeadPose, IsEmpty());

    // The face fills the frame's centre square of 64 pixels.
    const float pupilDistance = Vec2::Distance(first.RawLandmarks.at(LandmarkLayout::RightPupil),
                                               first.RawLandmarks.at(LandmarkLayout::LeftPupil));
    // 260 / 1024 of 64 pixels is 16.25, which puts the scale checked below near 63 / 16.25 = 3.9.
    EXPECT_NEAR(pupilDistance, 260.f / 1024 * 64, 2);
    EXPECT_FLOAT_EQ(first.Pix2mm, 63 / pupilDistance);
    const Texture crop =
        StyleGanCrop::AlignedCrop(VideoDecoderFactory::Open(_path)->TryReadFrame(3), first.RawLandmarks, 60);
    EXPECT_TRUE(std::ranges::equal(result.Thumbnail.Pixels(), crop.Pixels()));
}

TEST_F(VideoAnalyzerTest, TakesOneFrameAStepAndStopsWhenCancelled) {
    auto analysis = Start([this] { return _progress.size() == 4; });
    // Start may already have taken the first frame, so the count begins at 1. From there a step
    // may add one entry at most. The cancel request turns true at four entries, and the fifth
    // frame never reaches the networks.
    for (std::size_t before = 1; !analysis.IsDone(); before = _progress.size()) {
        _platform.Step();
        EXPECT_LE(_progress.size(), before + 1);
    }
    ExpectEmpty(analysis.Result(), Outcome::Canceled);
    EXPECT_THAT(_progress, ElementsAre(Pair(1, 10), Pair(2, 10), Pair(3, 10), Pair(4, 10)));
    EXPECT_EQ(_networks.BlazeFaceCalls, 4) << "one detection a frame";
}

TEST_F(VideoAnalyzerTest, StepsTheAppAsFastAsItCanOnlyWhileItRuns) {
    const FrameLoop& loop = FrameLoop::Current();
    auto cancelled = Start([this] { return _progress.size() == 2; });
    // The pace is raised before Start returns, and the end of the task brings it back.
    EXPECT_TRUE(loop.IsUnpaced());
    EXPECT_GT(loop.StepRate(), loop.TargetFrameRate);
    while (!cancelled.IsDone())
        _platform.Step();
    EXPECT_FALSE(loop.IsUnpaced());
    EXPECT_EQ(loop.StepRate(), loop.TargetFrameRate);

    _networks.Throw("no memory");
    // The first detection throws inside Start, so the task is done without a step; the error must
    // not leave the loop unpaced.
    auto failed = Start();
    EXPECT_TRUE(failed.IsDone());
    EXPECT_FALSE(loop.IsUnpaced());
}

TEST_F(VideoAnalyzerTest, TellsNoFacesFromNoVideo) {
    _networks.AnswerNoFace();
    ExpectEmpty(_platform.Await(Start()), Outcome::NoFaces);
    EXPECT_THAT(_progress.back(), Pair(10, 10));

    _progress.clear();
    // A photo is no video: opening fails before any frame is counted, whereas the clip without
    // faces ran through all ten.
    _path = PortraitPath();
    ExpectEmpty(_platform.Await(Start()), Outcome::OpenFailed);
    EXPECT_THAT(_progress, IsEmpty());
}

TEST_F(VideoAnalyzerTest, OpensNoVideoOfFramesLargerThanItAnalyzes) {
    const Texture large = Painted(4096, 2162, [](int, int) { return Pixel{99, 99, 99, 255}; });
    // NOLINTNEXTLINE(performance-no-automatic-move): the frame is captured, not a local of its own that could move
    _path = WriteVideo(_platform.Dir() / "large.mp4", 1, [&](int) { return large; });
    // The size is refused on opening, so no frame is decoded for the networks.
    ExpectEmpty(_platform.Await(Start()), Outcome::OpenFailed);
    EXPECT_EQ(_networks.BlazeFaceCalls, 0);
}

TEST_F(VideoAnalyzerTest, PassesOverUnreadableFramesAndStopsAtTheLimit) {
    FakeJavaDecoder java;
    // The fake's readFrame gives no usable picture here, yet each frame counts as passed. Of the
    // 7000 frames announced 5000 are taken, so the last index read is 4999 and the total is
    // reported as 5000.
    java.Answers["getFrameCount"] = 7000;
    auto analysis = Start();
    while (!analysis.IsDone())
        _platform.Step();
    ExpectEmpty(analysis.Result(), Outcome::NoFaces);
    EXPECT_THAT(_progress.back(), Pair(5000, 5000));
    EXPECT_THAT(std::span(java.Calls).last(2), ElementsAre("readFrame4999", "close"));
}

TEST_F(VideoAnalyzerTest, AnErrorEndsTheTaskAndClosesTheVideo) {
    FakeJavaDecoder java;
    // Four pixels fill one frame of the fake, so the detection is reached and can throw.
    java.Answers["readFrame"] = JavaIntArray(4);
    _networks.Throw("no memory");
    auto analysis = Start();
    // The video is closed before Start returns, while the error waits in the task until Result is
    // called.
    EXPECT_EQ(java.Calls.back(), "close");
    EXPECT_THAT([&] { analysis.Result(); }, ThrowsMessage<std::runtime_error>("no memory"));
}

} // namespace
} // namespace quorvane::test
