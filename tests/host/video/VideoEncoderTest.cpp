// The encoder's output read back, and its failures.
#include "host/video/VideoDecoderFactory.h"
#include "host/video/VideoEncoderFactory.h"
#include "platform/files/Files.h"
#include "tests/support/Quadrants.h"
#include "tests/support/TestPlatform.h"

#include <QScopeGuard>
#include <gmock/gmock.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>

namespace quorvane::test {
namespace {

using namespace platform;
using namespace testing;
namespace fs = std::filesystem;

// Writes small videos with the encoder, reads them back with the decoder and checks how each kind
// of failure shows. A video is made by Create, one AppendFrame per picture and then Finish, and it
// is complete only when Finish returns true. A bad size or frame shows as null or false. A fault
// of the file system throws FileError from Create or, once writing is under way, is kept in
// Failure.
class VideoEncoder : public Test {
protected:
    static bool Append(IVideoEncoder& encoder, const Texture& frame) {
        return encoder.AppendFrame(std::as_bytes(frame.Pixels()));
    }

    // Stops at the first refused frame without calling Finish. A count of 0 goes straight to
    // Finish, which must then fail.
    static bool Write(const fs::path& path, int frameCount, float fps) {
        const auto encoder = VideoEncoderFactory::Create(path, 128, 64, fps);
        for (int index = 0; encoder && index < frameCount; ++index) {
            if (!Append(*encoder, NumberedFrame(index)))
                return false;
        }
        return encoder && encoder->Finish();
    }

    TestPlatform _platform;
    // The name has no video extension, so neither encoder nor decoder can rely on one.
    const fs::path _path = _platform.Dir() / "export.part";
};

TEST_F(VideoEncoder, WritesEveryFrameInOrderAtTheGivenRate) {
    // A rate that is zero, negative, NaN or infinite is stored as 30, while 30000 / 1001, about
    // 29.97, must not be rounded to a whole number.
    const std::vector<std::pair<float, float>> givenAndStored{
        {25, 25}, {30000.f / 1001, 30000.f / 1001}, {0, 30}, {-1, 30}, {NAN, 30}, {INFINITY, 30}};
    for (const auto& [given, stored] : givenAndStored) {
        ASSERT_TRUE(Write(_path, 40, given));
        const auto decoder = VideoDecoderFactory::Open(_path);
        ASSERT_TRUE(decoder);
        EXPECT_FLOAT_EQ(decoder->Fps(), stored);
        ASSERT_EQ(decoder->FrameCount(), 40);
        for (int index = 0; index < 40; ++index)
            EXPECT_EQ(NumberOf(decoder->TryReadNext()), index);
    }
}

TEST_F(VideoEncoder, KeepsTheColoursAndWhichWayIsUp) {
    // Without its tags, a picture this small would be read as BT.601.
    const auto encoder = VideoEncoderFactory::Create(_path, 200, 120, 30);
    ASSERT_TRUE(Append(*encoder, Quadrants(200, 120)) && encoder->Finish());
    EXPECT_EQ(CornersOf(VideoDecoderFactory::Open(_path)->TryReadFrame(0)), "RGBS");
    EXPECT_FALSE(Append(*encoder, Quadrants(200, 120)));
}

TEST_F(VideoEncoder, NamesThatLookLikeAddressesAreLocalFiles) {
    // The names look like addresses only without a folder in front, hence the change of the
    // working folder. The guard undoes it before the fixture's members are destroyed.
    const auto goBack = qScopeGuard([before = fs::current_path()] { fs::current_path(before); });
    fs::current_path(_platform.Dir());
    for (const char* name : {"http:x.mp4", "concat:a|b.mp4", "file:x.mp4", "pipe:1", "%d.mp4"}) {
        EXPECT_TRUE(Write(name, 2, 30)) << name;
        EXPECT_TRUE(fs::is_regular_file(name)) << name;
        EXPECT_TRUE(VideoDecoderFactory::Open(name)) << name;
    }
}

TEST_F(VideoEncoder, NoFailureIsReportedAsSuccess) {
    EXPECT_FALSE(VideoEncoderFactory::Create(_path, 127, 64, 30));
    EXPECT_FALSE(VideoEncoderFactory::Create(_path, 0, 0, 30));
    EXPECT_FALSE(fs::exists(_path));
    EXPECT_THROW(std::ignore = Write(_platform.Dir() / "no folder" / "a.mp4", 2, 30), FileError);
    // This device can be opened, but every write to it fails for lack of space.
    EXPECT_THROW(std::ignore = Write("/dev/full", 2, 30), FileError);
    EXPECT_FALSE(Write(_path, 0, 30));

    const auto encoder = VideoEncoderFactory::Create(_path, 128, 64, 30);
    EXPECT_TRUE(Append(*encoder, NumberedFrame(0)));
    // One frame of the wrong size spoils the whole video: Finish fails too, though the first frame
    // was accepted.
    EXPECT_FALSE(Append(*encoder, Quadrants(64, 64)));
    EXPECT_FALSE(encoder->Finish());
    EXPECT_FALSE(encoder->Failure()) << "a frame of the wrong size is no fault of the disk";
    // The six are the two bad sizes, the two refused paths, the video without frames and the one
    // with a wrong frame.
    EXPECT_THAT(_platform.Warnings(), AllOf(SizeIs(6), Each(StartsWith("[VideoEncoderFactory] Cannot write "))));
}

TEST_F(VideoEncoder, TheSystemsReasonIsKept) {
    const struct {
        fs::path Path;
        std::errc Reason;
    } refused[] = {{"/dev/full", std::errc::no_space_on_device},
                   {_platform.Dir() / "no folder" / "a.mp4", std::errc::no_such_file_or_directory}};
    for (const auto& [path, reason] : refused) {
        try {
            std::ignore = VideoEncoderFactory::Create(path, 128, 64, 30);
            ADD_FAILURE() << path << " was not refused";
        } catch (const FileError& error) {
            EXPECT_EQ(error.code(), reason) << path;
            EXPECT_EQ(error.Path(), path);
        }
    }

    // A disk that fills while the video is written: a file may grow no larger than this, and says so.
    rlimit limit{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &limit), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write fail with an error code
    // instead. The guard is declared before the encoder, so the encoder is destroyed while the
    // limit still holds.
    const auto restore = qScopeGuard([limit, ignored = std::signal(SIGXFSZ, SIG_IGN)] {
        setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, ignored);
    });
    rlimit small = limit;
    // Only the soft limit is lowered, since an unprivileged process could not raise a lowered hard
    // limit again.
    small.rlim_cur = 20000;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const auto encoder = VideoEncoderFactory::Create(_path, 128, 64, 30);
    ASSERT_TRUE(encoder);
    bool written = true;
    for (int index = 0; written && index < 1000; ++index)
        written = Append(*encoder, NumberedFrame(index));
    // The error may show at a frame or not before Finish, so either may be the one to fail.
    EXPECT_FALSE(written && encoder->Finish());
    EXPECT_EQ(encoder->Failure(), std::errc::file_too_large);
}

TEST_F(VideoEncoder, OnlyTheDesktopHasOne) {
    EXPECT_TRUE(VideoEncoderFactory::IsSupported());
    // The platform kind is looked up at each call, so the change takes effect at once.
    Device::Current().Kind = PlatformKind::Android;
    EXPECT_FALSE(VideoEncoderFactory::IsSupported());
    EXPECT_FALSE(VideoEncoderFactory::Create(_path, 128, 64, 30));
    EXPECT_THAT(
        _platform.Warnings(),
        ElementsAre("[VideoEncoderFactory] No video encoder available on this platform yet: " + _path.string()));
}

} // namespace
} // namespace quorvane::test
