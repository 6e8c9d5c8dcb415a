// The decoders of both modes, and the Android one's contract with its Java class.
#include "host/video/VideoDecoderFactory.h"
#include "tests/support/FakeJavaDecoder.h"
#include "tests/support/Quadrants.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <limits>

namespace quorvane::test {
namespace {

using namespace platform;
using namespace testing;

// Checks which paths count as videos, that both platform kinds read the same file alike, and how
// the Android decoder talks to its Java class. FakeJavaDecoder takes the place of that class:
// Answers sets what a method returns, and Calls records the calls in order, with the frame index
// joined to readFrame. A failed Open gives a null decoder and a warning made of this text and the
// path.
const std::string NoDecoder = "[VideoDecoderFactory] No video decoder available on this platform yet: ";

TEST(VideoDecoderFactory, KnowsVideosByTheirExtension) {
    // Case is ignored and the last extension decides. A bare ".mp4" passes too, although
    // std::filesystem sees no extension in such a name.
    for (const char* path : {"a.mp4", "/x/Clip.MOV", "a.b.M4v", ".mp4"})
        EXPECT_TRUE(VideoDecoderFactory::IsVideoPath(path)) << path;
    for (const char* path : {"", "mp4", "a.mp4.png", "a.avi", "a.mp4/b"})
        EXPECT_FALSE(VideoDecoderFactory::IsVideoPath(path)) << path;
}

TEST(VideoDecoderFactory, BothModesReadAFileAlike) {
    for (const PlatformKind kind : {PlatformKind::Linux, PlatformKind::Android}) {
        TestPlatform platform(kind);
        const auto frameAt = [](int index) { return index == 2 ? Quadrants(128, 64) : NumberedFrame(index); };
        ASSERT_TRUE(VideoDecoderFactory::IsSupported());
        const auto decoder =
            VideoDecoderFactory::Open(WriteVideo(platform.Dir() / "Zoë 1.mp4", 3, frameAt, {.Fps = 24}));
        ASSERT_TRUE(decoder);
        EXPECT_EQ(std::tuple(decoder->FrameCount(), decoder->Fps(), decoder->Width(), decoder->Height()),
                  std::tuple(3, 24.f, 128, 64));
        EXPECT_EQ(NumberOf(decoder->TryReadNext()), 0);
        // A read by index leaves the cursor alone: the sequential reads go on with frame 1, then
        // frame 2, then nothing.
        EXPECT_EQ(CornersOf(decoder->TryReadFrame(2)), "RGBS");
        EXPECT_EQ(NumberOf(decoder->TryReadNext()), 1);
        EXPECT_TRUE(decoder->TryReadNext());
        EXPECT_FALSE(decoder->TryReadNext());

        EXPECT_FALSE(VideoDecoderFactory::Open("missing.mp4"));
        EXPECT_THAT(platform.Warnings(), ElementsAre(NoDecoder + "missing.mp4"));
    }
}

class AndroidDecoder : public Test {
protected:
    TestPlatform _platform{PlatformKind::Android};
    FakeJavaDecoder _java;
};

TEST_F(AndroidDecoder, NeedsApiLevel28) {
    for (const int level : {27, 28}) {
        const auto version =
            AndroidBridge::Substitute("android.os.Build$VERSION", {.StaticInts = {{"SDK_INT", level}}});
        EXPECT_EQ(VideoDecoderFactory::IsSupported(), level == 28);
        EXPECT_EQ(VideoDecoderFactory::Open("a.mp4") != nullptr, level == 28);
    }
    // A level that cannot be read counts as too old.
    const auto unreadable = AndroidBridge::Substitute("android.os.Build$VERSION", {});
    EXPECT_FALSE(VideoDecoderFactory::IsSupported());
}

TEST_F(AndroidDecoder, TurnsJavaPixelsIntoATextureAndReportsItsSpeed) {
    _java.Answers["getHeight"] = 3;
    // Java gives 0xAARRGGBB with the top row first; the texture holds RGBA with the bottom row
    // first. So 0x7F800005, the last of this frame 2 wide and 3 high, becomes {128, 0, 5, 127} in
    // second place, and 0xFF102030 moves from the top left to fifth place.
    _java.Answers["readFrame"] = JavaIntArray{static_cast<std::int32_t>(0xFF102030), 1, 2, 3, 4, 0x7F800005};
    EXPECT_THAT(VideoDecoderFactory::Open("a.mp4")->TryReadFrame(1).Pixels(),
                ElementsAre(Pixel{0, 0, 4, 0}, Pixel{128, 0, 5, 127}, Pixel{0, 0, 2, 0}, Pixel{0, 0, 3, 0},
                            Pixel{16, 32, 48, 255}, Pixel{0, 0, 1, 0}));
    // The decoder above is a temporary, so it has already closed at the end of that statement.
    EXPECT_THAT(_java.Calls,
                ElementsAre("open", "getWidth", "getHeight", "getFrameCount", "getFps", "readFrame1", "close"));
    EXPECT_THAT(_platform.Logged(Log::Level::Info),
                ElementsAre(MatchesRegex(R"(\[NativeVideoDecoderAndroid\] decode benchmark: 1 frames, [0-9]+\.[0-9]s )"
                                         R"(decode \([0-9]+ ms/frame\), [0-9]+\.[0-9]s open-to-close)")));
}

TEST_F(AndroidDecoder, FailedReadsAdvanceTheCursorAndOnlyErrorsAreLogged) {
    auto decoder = VideoDecoderFactory::Open("a.mp4");
    _java.Calls.clear();
    // Indexes outside the fake's three frames never reach Java and do not move the cursor.
    EXPECT_FALSE(decoder->TryReadFrame(-1) || decoder->TryReadFrame(3));
    EXPECT_FALSE(decoder->TryReadNext());
    // Three pixels do not fill a frame, so frame 1 is dropped without a warning.
    _java.Answers["readFrame"] = JavaIntArray(3);
    EXPECT_FALSE(decoder->TryReadNext());
    // With no answers left, reading frame 2 raises an error, which is the one logged. The read
    // after it is past the end and makes no call.
    _java.Answers.clear();
    EXPECT_FALSE(decoder->TryReadNext());
    EXPECT_FALSE(decoder->TryReadNext());
    decoder.reset();

    EXPECT_THAT(_java.Calls, ElementsAre("readFrame0", "readFrame1", "readFrame2", "close"));
    EXPECT_THAT(_platform.Warnings(), ElementsAre(AllOf(StartsWith("[NativeVideoDecoderAndroid] readFrame(2) failed: "),
                                                        EndsWith("broken"))));
    // No frame was decoded, so no speed is reported.
    EXPECT_THAT(_platform.Logged(Log::Level::Info), IsEmpty());
}

TEST_F(AndroidDecoder, ARateThatNoVideoHasIsTakenAsTheUsualOne) {
    constexpr float Nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float Infinite = std::numeric_limits<float>::infinity();
    // Rates above 0 and up to 10000 are kept; zero, negative, larger, infinite and NaN ones become
    // 30.
    const std::pair<float, float> cases[] = {{24, 24},  {0.5f, 0.5f},   {10'000, 10'000}, {0, 30},        {-1, 30},
                                             {Nan, 30}, {Infinite, 30}, {10'001, 30},     {-Infinite, 30}};
    for (const auto& [answered, kept] : cases) {
        SCOPED_TRACE(answered);
        _java.Answers["getFps"] = answered;
        EXPECT_EQ(VideoDecoderFactory::Open("a.mp4")->Fps(), kept);
    }
}

TEST_F(AndroidDecoder, ClosesWhatItOpenedButCannotUse) {
    // The error comes after the video was opened, so it must still be closed.
    _java.Answers.erase("getFps");
    EXPECT_FALSE(VideoDecoderFactory::Open("error.mp4"));
    EXPECT_EQ(_java.Calls.back(), "close");

    _java.Calls.clear();
    _java.Answers["getFrameCount"] = 0;
    EXPECT_FALSE(VideoDecoderFactory::Open("empty.mp4"));
    _java.Answers["open"] = false;
    EXPECT_FALSE(VideoDecoderFactory::Open("refused.mp4"));
    // The empty video is closed before its rate is asked for; the refused one was never opened, so
    // nothing is closed.
    EXPECT_THAT(_java.Calls, ElementsAre("open", "getWidth", "getHeight", "getFrameCount", "close", "open"));
    EXPECT_THAT(_platform.Warnings(),
                ElementsAre(StartsWith("[NativeVideoDecoderAndroid] Open failed: "), NoDecoder + "error.mp4",
                            NoDecoder + "empty.mp4", NoDecoder + "refused.mp4"));
}

} // namespace
} // namespace quorvane::test
