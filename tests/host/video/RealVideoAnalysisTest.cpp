// A video through the real networks, whatever the number of threads they and the windows' cutting are given.
#include "core/pipeline/FacePipeline.h"
#include "harness/SampleData.h"
#include "harness/TestVideo.h"
#include "host/image/FaceImageBridge.h"
#include "host/inference/LentThreads.h"
#include "host/inference/TellurQuorvaneInference.h"
#include "host/video/VideoAnalyzer.h"
#include "host/video/VideoDecoderFactory.h"
#include "platform/image/ImageCodec.h"
#include "platform/loop/FrameLoop.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <bit>
#include <thread>

namespace quorvane::test {
namespace {

using namespace platform;

constexpr int FrameCount = 8;

/// Every number that the analysis keeps, as its bits, so that even -0 and 0 differ.
std::vector<std::uint32_t> BitsOf(const std::vector<VideoFrameData>& frames) {
    std::vector<std::uint32_t> bits;
    for (const VideoFrameData& frame : frames) {
        bits.push_back(static_cast<std::uint32_t>(frame.SourceFrame));
        for (const Vec2& point : frame.RawLandmarks) {
            bits.push_back(std::bit_cast<std::uint32_t>(point.X));
            bits.push_back(std::bit_cast<std::uint32_t>(point.Y));
        }
        for (const float angle : frame.HeadPose)
            bits.push_back(std::bit_cast<std::uint32_t>(angle));
        bits.push_back(std::bit_cast<std::uint32_t>(frame.Pix2mm));
    }
    return bits;
}

/// The portrait slides sideways, a few pixels a frame, so that each frame asks something new of the networks; the
/// frames in `dark` are black.
std::filesystem::path WriteSlidingPortrait(const std::filesystem::path& path, std::span<const int> dark = {}) {
    const Texture portrait = ImageCodec::LoadPhoto(PortraitPath(), 4096);
    const int side = portrait.Width();
    return WriteVideo(path, FrameCount, [&](int index) {
        return Painted(side, side, [&](int x, int y) {
            return std::ranges::count(dark, index) ? Pixel{0, 0, 0, 255}
                                                   : PixelFromTop(portrait, (x + 5 * index) % side, y);
        });
    });
}

TEST(RealVideoAnalysis, GivesTheSameFramesBitForBitOnOneThreadOrManyOrWhereNoThreadCanBeHad) {
    TestPlatform platform;
    const auto path = WriteSlidingPortrait(platform.Dir() / "clip.mp4");

    const auto analyze = [&](NetworkThreads threads, Parallel* windowThreads) {
        TellurQuorvaneInference host(threads);
        host.Load();
        FacePipeline::Initialize(&host, windowThreads);
        VideoAnalyzer::Result result = platform.Await(VideoAnalyzer::AnalyzeAsync(path, nullptr, nullptr));
        FacePipeline::Initialize(nullptr);
        return result.Frames;
    };
    const std::vector<VideoFrameData> alone = analyze({}, nullptr);
    ASSERT_EQ(alone.size(), std::size_t{FrameCount});

    const int many = static_cast<int>(std::max(4U, std::thread::hardware_concurrency()));
    LentThreads poolThreads(FrameLoop::Current().Workers());
    const std::vector<VideoFrameData> shared =
        analyze({.Detector = many, .Landmarks = many, .Segmentation = many}, &poolThreads);
    EXPECT_EQ(BitsOf(shared), BitsOf(alone));

    // A pool that lends no thread, as when the system can start none: each frame is cut on its caller's alone.
    WorkerPool stopped;
    stopped.Stop();
    LentThreads noThreads(stopped);
    EXPECT_EQ(BitsOf(analyze({}, &noThreads)), BitsOf(alone));
}

TEST(RealVideoAnalysis, GivesEachFrameAsItsAnalysisAloneAfterTheFrameBefore) {
    TestPlatform platform;
    // A dark frame shows no face, so the frame after it is searched afresh.
    const std::array dark{4};
    const auto path = WriteSlidingPortrait(platform.Dir() / "clip.mp4", dark);
    TellurQuorvaneInference host(NetworkThreads{});
    host.Load();
    LentThreads poolThreads(FrameLoop::Current().Workers());
    FacePipeline::Initialize(&host, &poolThreads);

    std::vector<VideoFrameData> alone;
    const auto decoder = VideoDecoderFactory::Open(path);
    std::vector<Vec2> previous;
    for (int index = 0; index < FrameCount; ++index) {
        auto face = VideoAnalyzer::AnalyzeFrame(FaceImageBridge::ViewOf(decoder->TryReadFrame(index)), previous);
        previous = face ? face->Wflw98 : std::vector<Vec2>();
        if (face)
            alone.push_back({index, std::move(face->Wflw98), std::move(face->HeadPose), face->Pix2mm});
    }
    ASSERT_EQ(alone.size(), std::size_t{FrameCount - 1});
    const VideoAnalyzer::Result result = platform.Await(VideoAnalyzer::AnalyzeAsync(path, nullptr, nullptr));
    FacePipeline::Initialize(nullptr);
    EXPECT_EQ(BitsOf(result.Frames), BitsOf(alone));
}

} // namespace
} // namespace quorvane::test
