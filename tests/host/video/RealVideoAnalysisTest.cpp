// A video through the real networks, whatever the number of threads they are given.
#include "core/pipeline/FacePipeline.h"
#include "host/inference/TellurQuorvaneInference.h"
#include "host/video/VideoAnalyzer.h"
#include "platform/image/ImageCodec.h"
#include "tests/support/TestPlatform.h"
#include "tests/support/TestVideo.h"

#include <gmock/gmock.h>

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

TEST(RealVideoAnalysis, GivesTheSameFramesBitForBitOnOneThreadOrMany) {
    TestPlatform platform;
    // The portrait slides sideways, a few pixels a frame, so that each frame asks something new of the networks.
    const Texture portrait = ImageCodec::LoadPhoto(PortraitPath(), 4096);
    const int side = portrait.Width();
    const auto path = WriteVideo(platform.Dir() / "clip.mp4", FrameCount, [&](int index) {
        return Painted(side, side, [&](int x, int y) { return PixelFromTop(portrait, (x + 5 * index) % side, y); });
    });

    const auto analyze = [&](NetworkThreads threads) {
        TellurQuorvaneInference host(threads);
        host.Load();
        FacePipeline::Initialize(&host);
        VideoAnalyzer::Result result = platform.Await(VideoAnalyzer::AnalyzeAsync(path, nullptr, nullptr));
        FacePipeline::Initialize(nullptr);
        return result.Frames;
    };
    const std::vector<VideoFrameData> alone = analyze({});
    ASSERT_EQ(alone.size(), std::size_t{FrameCount});

    const int many = static_cast<int>(std::max(4U, std::thread::hardware_concurrency()));
    const std::vector<VideoFrameData> shared = analyze({.Detector = many, .Landmarks = many, .Segmentation = many});
    EXPECT_EQ(BitsOf(shared), BitsOf(alone));
}

} // namespace
} // namespace quorvane::test
