// Reading videos: the right frame by any route, as a player shows it, and a clear outcome for broken files.
#include "platform/video/VideoReader.h"

#include "harness/SampleData.h"
#include "platform/video/Mp4Track.h"
#include "tests/support/Quadrants.h"
#include "tests/support/TestPlatform.h"

#include <QFile>
#include <QtEndian>
#include <gmock/gmock.h>
#include <sched.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <numeric>
#include <optional>
#include <random>

namespace quorvane::test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

// Each test gets a platform of its own and a single clip path inside that platform's directory.
// Tests that loop over cases write every video to this same path, so a reader has to be opened
// after the write of its own case.
class VideoReaderTest : public testing::Test {
protected:
    // The picture is the same whatever the index, and one frame is enough to check corners and
    // sizes. The result is null where the reader refuses the file, so callers assert it before
    // use.
    std::unique_ptr<VideoReader> OpenQuadrants(int width, int height, const VideoOptions& options) {
        return VideoReader::Open(WriteVideo(
            _path, 1, [&](int) { return Quadrants(width, height); }, options));
    }

    // Opening for reading and writing keeps the rest of the file, where writing alone would empty
    // it first. The temporary stream closes at the end of the statement, so the bytes are in the
    // file before the caller goes on. A reader that already has the file open sees them too, since
    // it is changed in place.
    void Overwrite(std::int64_t offset, const std::string& bytes) {
        std::fstream(_path, std::ios::in | std::ios::out | std::ios::binary).seekp(offset) << bytes;
    }

    // Declared before the path, whose initialiser calls it: members are built in the order of
    // their declaration.
    TestPlatform _platform;
    const fs::path _path = _platform.Dir() / "clip.mp4";
};

std::vector<int> NumbersInOrder(VideoReader& reader) {
    std::vector<int> numbers(reader.FrameCount());
    for (int index = 0; index < reader.FrameCount(); ++index)
        numbers[index] = NumberOf(reader.ReadFrame(index));
    return numbers;
}

/// Reads every frame in order, then backward, then in a shuffled order, and expects the very same pixels each time.
void ExpectSameByEveryRoute(VideoReader& reader) {
    // The pictures of the first, forward pass are all kept and serve as the reference for the
    // other routes.
    std::vector<Texture> inOrder;
    std::vector<int> route;
    for (int index = 0; index < reader.FrameCount(); ++index) {
        inOrder.push_back(reader.ReadFrame(index));
        // Inserting at the front turns the order round: three frames give 2, 1, 0. The first pass
        // below therefore goes backward, and the second takes the shuffled order.
        route.insert(route.begin(), index);
    }
    std::mt19937 random(1);
    for (int pass = 0; pass < 2; ++pass) {
        for (const int index : route) {
            // Asking twice in a row also covers the request for the frame that was just given. A
            // failed assertion leaves only this helper, not the test that called it.
            for (int repeat = 0; repeat < 2; ++repeat)
                ASSERT_TRUE(std::ranges::equal(reader.ReadFrame(index).Pixels(), inOrder[index].Pixels())) << index;
        }
        std::ranges::shuffle(route, random);
    }
}

TEST_F(VideoReaderTest, EveryFrameIsTheSameInOrderAndByAJump) {
    constexpr int Written = 62;
    const std::map<std::string, VideoOptions> cases{
        {"plain", {}},
        {"key frames only", {.KeyFrameInterval = 1}},
        {"B-frames", {.BFrames = 3}},
        {"open groups", {.BFrames = 4, .OpenGop = true}},
        {"variable rate", {.BFrames = 2, .VariableFrameRate = true}},
        {"HEVC", {.BFrames = 3, .Hevc = true}},
        {"HEVC, open groups", {.BFrames = 4, .OpenGop = true, .VariableFrameRate = true, .Hevc = true}},
        {"trimmed", {.BFrames = 3, .HiddenFrames = 5}},
        {"trimmed past a key frame", {.BFrames = 4, .OpenGop = true, .Hevc = true, .HiddenFrames = 22}},
        {"fragmented", {.BFrames = 2, .Fragmented = true}},
    };
    for (const auto& [name, options] : cases) {
        SCOPED_TRACE(name);
        const auto reader = VideoReader::Open(WriteVideo(_path, Written, NumberedFrame, options));
        ASSERT_TRUE(reader);
        // Hidden frames are left out at the start, and index 0 means the first one shown: with 5
        // hidden of 62, the reader must count 57 frames, numbered 5 to 61.
        std::vector<int> shown(Written - options.HiddenFrames);
        std::iota(shown.begin(), shown.end(), options.HiddenFrames);
        EXPECT_EQ(NumbersInOrder(*reader), shown);
        EXPECT_NEAR(reader->Fps(), options.VariableFrameRate ? 15 : 30, 1);
        // An index just outside either end gives an empty texture, and the passes after it show
        // that asking did not disturb the reader.
        EXPECT_FALSE(reader->ReadFrame(-1));
        EXPECT_FALSE(reader->ReadFrame(reader->FrameCount()));
        ExpectSameByEveryRoute(*reader);
    }
}

/// Makes a test video of 30 frames a second show only these pieces, each a first frame and a count.
void Splice(const fs::path& path, const std::vector<std::pair<int, int>>& pieces) {
    constexpr int TrackTicksPerFrame = 512;
    // An entry is three fields of four bytes: how long the piece lasts, where it starts in the
    // track, and its rate. Only the first two are set below; the rate comes along with the copied
    // entry.
    constexpr int EntrySize = 12;
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // Numbers in an MP4 file are big-endian. Both helpers ask for the data pointer at each call,
    // because the insertion below may move the bytes.
    const auto get = [&](qsizetype at) { return qFromBigEndian<int>(bytes.data() + at); };
    const auto set = [&](qsizetype at, int value) { qToBigEndian(value, bytes.data() + at); };

    // The list has one entry, and lies after the frames, so that growing it moves none of them.
    const qsizetype list = bytes.lastIndexOf("elst");
    const int count = static_cast<int>(pieces.size());
    // The list lies inside the other three boxes, so the size of each must grow by the same
    // amount: three pieces add two entries, 24 bytes. A box's size stands in the four bytes before
    // its name. Searching backward from the list finds the boxes that enclose it, and not the same
    // letters further on.
    for (const char* box : {"moov", "trak", "edts", "elst"}) {
        const qsizetype sizeAt = bytes.lastIndexOf(box, list) - 4;
        set(sizeAt, get(sizeAt) + (count - 1) * EntrySize);
    }
    set(list + 8, count);
    // After the name come four bytes of version and flags, then the count at 8, then the first
    // entry at 12.
    qsizetype entry = list + 12;
    // Taken before the loop overwrites the first entry. Every piece starts relative to it: frame
    // 94 lies 94 * 512 = 48128 ticks later.
    const int startTime = get(entry + 4);
    // Copies of the one entry make room for the others; a single piece adds none.
    bytes.insert(entry, bytes.mid(entry, EntrySize).repeated(count - 1));
    // The two fields use different clocks. A piece's length is in thousandths of a second, so 3, 6
    // and 9 frames become 100, 200 and 300, while its start is in the track's own ticks.
    for (const auto& [first, frames] : pieces) {
        set(entry, frames * 1000 / 30);
        set(entry + 4, startTime + first * TrackTicksPerFrame);
        entry += EntrySize;
    }
    // Reading left the position at the end. The new content is never shorter than the old for one
    // piece or more, so writing from the start leaves no old bytes behind it.
    file.seek(0);
    file.write(bytes);
}

/// Keeps the calling thread, and the threads that it starts meanwhile, on one of its cores, as a machine of one would.
class OnOneCore {
public:
    // The old set of cores is saved first, both to choose from and to restore. The lowest
    // permitted core is taken rather than core 0, which the process may not be allowed to use.
    OnOneCore() {
        ::sched_getaffinity(0, sizeof _all, &_all);
        cpu_set_t one;
        CPU_ZERO(&one);
        for (int core = 0; core < CPU_SETSIZE; ++core) {
            if (CPU_ISSET(core, &_all)) {
                CPU_SET(core, &one);
                break;
            }
        }
        ::sched_setaffinity(0, sizeof one, &one);
    }
    // The zero names the calling thread, so the object must be destroyed on the thread that made
    // it. Threads started meanwhile keep the single core that they inherited.
    ~OnOneCore() { ::sched_setaffinity(0, sizeof _all, &_all); }
    // A copy would give the cores back a second time, perhaps while the original is still meant to
    // hold the thread.
    OnOneCore(const OnOneCore&) = delete;
    OnOneCore& operator=(const OnOneCore&) = delete;

private:
    cpu_set_t _all{};
};

TEST_F(VideoReaderTest, FollowsAnEditListOfSeveralPieces) {
    // On one core the decoder runs on one thread, without the delay that several threads give it, which had hidden the
    // frames that the piece before left in it.
    for (const bool oneCore : {false, true}) {
        for (const bool hevc : {false, true}) {
            SCOPED_TRACE(testing::Message() << (oneCore ? "one core, " : "") << (hevc ? "HEVC" : "H.264"));
            // Declared before the reader, so the thread is pinned when the reader is opened and
            // stays so until the reader is gone. Each round ends by restoring the cores.
            std::optional<OnOneCore> pinned;
            if (oneCore)
                pinned.emplace();
            // The pieces jump far forward, then back, and begin at frames 5, 94 and 34. The
            // expected numbers follow from first and count: 94 with 6 frames gives 94 to 99.
            Splice(WriteVideo(_path, 120, NumberedFrame, {.BFrames = 4, .OpenGop = true, .Hevc = hevc}),
                   {{5, 3}, {94, 6}, {34, 9}});
            const auto reader = VideoReader::Open(_path);
            ASSERT_TRUE(reader);
            EXPECT_THAT(NumbersInOrder(*reader),
                        testing::ElementsAre(5, 6, 7, 94, 95, 96, 97, 98, 99, 34, 35, 36, 37, 38, 39, 40, 41, 42));
            ExpectSameByEveryRoute(*reader);
        }
    }
}

/// The picture in grey, with grain that makes a video's frames much larger than any read buffer.
Texture Grainy(const Texture& clean, std::mt19937& random) {
    return Painted(clean.Width(), clean.Height(), [&](int x, int y) {
        // The exclusive or reaches only the lowest six bits, so a dark 0 stays below 64 and a
        // light 200 stays between 192 and 255. The picture can still be told through the grain.
        const auto grey = static_cast<std::uint8_t>(PixelFromTop(clean, x, y).G ^ random() % 64);
        return Pixel{grey, grey, grey, 255};
    });
}

/// What this process has read from files and pipes so far.
std::uint64_t BytesRead() {
    // The system counts what read calls return, even when it comes from the cache, so a file
    // written a moment ago is counted in full. The count covers the whole process, so tests
    // compare the difference around a single call.
    std::ifstream io("/proc/self/io");
    for (std::string field; io >> field;) {
        if (field == "rchar:") {
            std::uint64_t bytes = 0;
            io >> bytes;
            return bytes;
        }
    }
    // Returning zero instead would make every difference zero, and the tests of how little is read
    // would pass without measuring anything.
    throw std::runtime_error("The system does not count the bytes that a process reads.");
}

TEST_F(VideoReaderTest, MovingForwardNeverGoesBackInTheFile) {
    std::mt19937 random(1);
    const auto grainy = [&](int index) { return Grainy(NumberedFrame(index), random); };
    // With a key frame every 100 frames, this video has just the one at its start, so returning to
    // a key frame would mean reading the beginning again.
    const auto reader = VideoReader::Open(WriteVideo(_path, 100, grainy, {.KeyFrameInterval = 100, .BFrames = 2}));
    ASSERT_TRUE(reader);
    // The start of the file is destroyed under the open reader. Frame 0 must still come out right
    // below, so opening has to have read it already.
    Overwrite(0, std::string(fs::file_size(_path) / 100, '\xFF'));

    // The steps are none, one, a few and a long one from 9 to 60, but none goes back.
    for (const int index : {0, 1, 2, 2, 4, 9, 60, 61, 61, 62, 99})
        EXPECT_EQ(NumberOf(reader->ReadFrame(index)), index);
    EXPECT_NE(NumberOf(reader->ReadFrame(0)), 0) << "going back must be what fails now";
}

TEST_F(VideoReaderTest, OpeningALiveRecordingReadsItsIndexAndNotAllItsFrames) {
    // A live recording's index is spread over the file, a piece before each key frame's group.
    std::mt19937 random(1);
    const Texture clean = Quadrants(256, 256);
    WriteVideo(_path, 96, [&](int) { return Grainy(clean, random); }, {.Fragmented = true});
    const std::uintmax_t fileBytes = fs::file_size(_path);
    // Probing and opening are measured apart, each against a quarter of the file, so neither can
    // hide behind the other.
    const std::uint64_t beforeProbe = BytesRead();
    EXPECT_EQ(VideoReader::Probe(_path).value().FrameCount, 96);
    EXPECT_LT(BytesRead() - beforeProbe, fileBytes / 4) << "probing";
    const std::uint64_t beforeOpen = BytesRead();
    const auto reader = VideoReader::Open(_path);
    EXPECT_LT(BytesRead() - beforeOpen, fileBytes / 4) << "opening, with the first frame";
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->FrameCount(), 96);
    // The last frame must be reachable although its piece of the index lies far into the file.
    EXPECT_TRUE(reader->ReadFrame(95));
}

TEST_F(VideoReaderTest, ReadsARealClipWithSound) {
    const fs::path clip = SampleDataPath("video/grid_bbaf2n.mp4");
    if (!fs::exists(clip))
        GTEST_SKIP() << "No sample clip at " << clip << "; QUORVANE_DATA names the sample data's folder";
    const auto reader = VideoReader::Open(clip);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->FrameCount(), 75);
    EXPECT_EQ(reader->Fps(), 25);
    EXPECT_TRUE(reader->ReadFrame(74));
    ExpectSameByEveryRoute(*reader);
}

TEST_F(VideoReaderTest, ShowsFramesAsAPlayerDoes) {
    // Read the letters as two rows, RG over BS: a turn by 90 gives BR over SG. With mirroring as
    // well, the turn comes first and the mirror after it, which gives RB over GS.
    struct Case {
        VideoOptions Options;
        std::string Corners;
        int Width;
        int Height;
    };
    // The width is no multiple of the scaler's group of pixels, and wider than one strip of the transposition.
    const std::vector<Case> cases{
        {{}, "RGBS", 202, 138},
        {{.Rotation = 90}, "BRSG", 138, 202},
        {{.Rotation = 180}, "SBGR", 202, 138},
        {{.Rotation = 270}, "GSRB", 138, 202},
        {{.Mirrored = true}, "GRSB", 202, 138},
        {{.Rotation = 90, .Mirrored = true}, "RBGS", 138, 202},
        {{.PixelAspect = 2}, "RGBS", 404, 138},
        // A phone's narrow pixels are widened before the picture is turned.
        {{.Rotation = 90, .PixelAspect = 2}, "BRSG", 138, 404},
    };
    for (const Case& expected : cases) {
        const auto reader = OpenQuadrants(202, 138, expected.Options);
        ASSERT_TRUE(reader);
        const Texture frame = reader->ReadFrame(0);
        EXPECT_EQ(CornersOf(frame), expected.Corners);
        EXPECT_EQ(std::pair(frame.Width(), frame.Height()), std::pair(expected.Width, expected.Height));
        // The size that the reader states, the size of its frames and the size that probing tells
        // must agree, after turning and widening.
        EXPECT_EQ(std::pair(reader->Width(), reader->Height()), std::pair(expected.Width, expected.Height));
        const auto probed = VideoReader::Probe(_path);
        ASSERT_TRUE(probed);
        EXPECT_EQ(std::pair(probed->Width, probed->Height), std::pair(expected.Width, expected.Height));
    }
}

TEST_F(VideoReaderTest, PicturesAreBoundedAtTheSizeTheyAreStoredAt) {
    // Narrow pixels show a picture smaller than the decoder holds; the older MPEG-4 codec's index gives no size.
    struct Case {
        VideoOptions Options;
        int Width;
        int Height;
    };
    // The narrow pixels halve the shown width, from 128 to 64, while the stored size remains 128
    // by 64.
    const Case cases[] = {{{}, 128, 64}, {{.PixelNarrowness = 2}, 64, 64}, {{.Mpeg4Part2 = true}, 128, 64}};
    constexpr std::int64_t Stored = 128 * 64;
    for (const Case& c : cases) {
        SCOPED_TRACE(&c - cases);
        WriteVideo(_path, 3, NumberedFrame, c.Options);
        const auto probed = VideoReader::Probe(_path, Stored);
        ASSERT_TRUE(probed);
        EXPECT_EQ(
            std::tuple(probed->FrameCount, probed->Width, probed->Height, probed->StoredWidth, probed->StoredHeight),
            std::tuple(3, c.Width, c.Height, 128, 64));
        const auto reader = VideoReader::Open(_path, Stored);
        ASSERT_TRUE(reader);
        EXPECT_EQ(std::pair(reader->Width(), reader->Height()), std::pair(c.Width, c.Height));
        EXPECT_EQ(reader->ReadFrame(2).Width(), c.Width);

        // The bound is one pixel short of the stored 8192. The narrow case is refused too, though
        // it shows only 64 * 64 = 4096.
        EXPECT_FALSE(VideoReader::Open(_path, Stored - 1)) << "whatever size it shows";
        // Probing still answers beyond the bound where the index states the size. For the older
        // codec it has to decode to learn the size, and the bound stops that.
        EXPECT_EQ(VideoReader::Probe(_path, Stored - 1).has_value(), !c.Options.Mpeg4Part2)
            << "a size that only decoding tells is found within the bound";
    }
}

TEST_F(VideoReaderTest, ColoursFollowTheMatrixAndRangeOfTheStream) {
    for (int variant = 0; variant < 16; ++variant) {
        // Each of the four lowest bits switches one option, so 16 variants cover every
        // combination: variant 5 is HEVC with BT.601, in 8 bits and limited range.
        const auto bit = [variant](int which) { return (variant >> which & 1) != 0; };
        const auto reader =
            OpenQuadrants(128, 64, {.Hevc = bit(0), .TenBit = bit(1), .Bt601 = bit(2), .FullRange = bit(3)});
        ASSERT_TRUE(reader);
        EXPECT_EQ(CornersOf(reader->ReadFrame(0)), "RGBS") << variant;
    }
    // BT.2020's wider primaries, in 10 bits as phones record them: in 8, a saturated colour's weakest channel, the
    // small difference of two large ones, is far off whatever the reader does.
    // So are high dynamic range's, whose face tones lie below its reference white and read as they were shown.
    for (const VideoOptions& wide :
         {VideoOptions{.Hevc = true, .TenBit = true, .Bt2020 = true},
          VideoOptions{.TenBit = true, .Bt2020 = true, .FullRange = true},
          VideoOptions{.Hevc = true, .TenBit = true, .Hlg = true}, VideoOptions{.TenBit = true, .Pq = true}}) {
        const auto reader = OpenQuadrants(128, 64, wide);
        ASSERT_TRUE(reader);
        EXPECT_EQ(CornersOf(reader->ReadFrame(0)), "RGBS") << (wide.Hlg  ? "HLG"
                                                               : wide.Pq ? "PQ"
                                                                         : "BT.2020")
                                                           << (wide.Hevc ? ", HEVC" : ", full range");
    }
    // Chroma for every pixel, or for two side by side, as cameras and editors also store it; with chroma for every
    // pixel, the size may be odd.
    struct Case {
        int Width;
        int Height;
        VideoOptions Options;
    };
    const Case chroma[] = {
        {128, 64, {.ChromaEveryY = 1}},
        {128, 64, {.TenBit = true, .ChromaEveryY = 1}},
        {128, 64, {.ChromaEveryX = 1, .ChromaEveryY = 1}},
        {121, 67, {.TenBit = true, .ChromaEveryX = 1, .ChromaEveryY = 1}},
        {121, 67, {.ChromaEveryX = 1, .ChromaEveryY = 1, .FullRange = true, .Rotation = 270}},
        {121, 67, {.TenBit = true, .ChromaEveryX = 1, .ChromaEveryY = 1, .Bt2020 = true, .Rotation = 270}}};
    for (const Case& c : chroma) {
        SCOPED_TRACE(&c - chroma);
        const auto reader = OpenQuadrants(c.Width, c.Height, c.Options);
        ASSERT_TRUE(reader);
        const Texture frame = reader->ReadFrame(0);
        EXPECT_EQ(CornersOf(frame), c.Options.Rotation ? "GSRB" : "RGBS");
        // Turning by 270 swaps width and height, so the product is compared, which is 121 * 67 =
        // 8107 either way.
        EXPECT_EQ(frame.Width() * frame.Height(), c.Width * c.Height);
    }
}

TEST_F(VideoReaderTest, RefusesWhatIsNoMp4Video) {
    const fs::path dir = _platform.Dir();
    WriteVideo(_path, 30, NumberedFrame);
    fs::copy(_path, dir / "truncated.mp4");
    // The index lies after the frames here, so the half that is left has lost it.
    fs::resize_file(dir / "truncated.mp4", fs::file_size(_path) / 2);
    fs::copy(PortraitPath(), dir / "photo.mp4");
    fs::create_directory(dir / "folder.mp4");
    // Opening a pipe to read normally waits for a writer, and none ever comes, so a reader that
    // did not turn it away would hang the test.
    mkfifo((dir / "pipe.mp4").c_str(), S_IRWXU);
    std::ofstream(dir / "empty.mp4").flush();
    std::ofstream(dir / "text.mp4") << "This is not a video.\n";
    // The playlist names the valid clip beside it, so following it would wrongly give a video.
    std::ofstream(dir / "playlist.mp4") << "ffconcat version 1.0\nfile clip.mp4\n";

    testing::internal::CaptureStderr();
    for (const std::string name : {"truncated", "photo", "folder", "pipe", "empty", "text", "playlist", "missing"}) {
        EXPECT_FALSE(VideoReader::Open(dir / (name + ".mp4"))) << name;
        EXPECT_FALSE(VideoReader::Probe(dir / (name + ".mp4"))) << name;
    }
    // FFmpeg would take this prefix as an instruction to join files; here it must count as a plain
    // file name, which does not exist.
    EXPECT_FALSE(VideoReader::Open("concat:" + _path.string()));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST_F(VideoReaderTest, ATruncatedFileCountsOnlyTheFramesItStillHas) {
    // With the index ahead of the frames, the cut below leaves it whole and it still lists all 60
    // frames.
    WriteVideo(_path, 60, NumberedFrame, {.IndexFirst = true});
    // The cut falls five bytes into the third key frame, which is frame 24, so frames 0 to 23 are
    // complete.
    fs::resize_file(_path, Mp4Track(_path).ReadKeyFrame(2)->pos + 5);
    const auto reader = VideoReader::Open(_path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(reader->FrameCount(), 24);
    EXPECT_EQ(VideoReader::Probe(_path).value().FrameCount, 24);
    EXPECT_EQ(NumberOf(reader->ReadFrame(23)), 23);
}

TEST_F(VideoReaderTest, CountsTheFramesOfAFileThatItCannotOpenFromItsIndex) {
    WriteVideo(_path, 1, NumberedFrame);
    Mp4Track track(_path);
    // The only frame is spoilt, but the index is untouched: opening fails for want of a picture,
    // while probing can still count.
    Spoil(_path, *track.ReadKeyFrame(0));
    EXPECT_FALSE(VideoReader::Open(_path));
    EXPECT_EQ(VideoReader::Probe(_path).value().FrameCount, 1);
}

TEST_F(VideoReaderTest, ADamagedFrameDoesNotShiftTheOthers) {
    WriteVideo(_path, 36, NumberedFrame);
    Mp4Track track(_path);
    const AVPacket* lastOfGroup = track.ReadKeyFrame(1);
    // Key frame 1 is frame 12, and eleven more reads lead to frame 23, the last before the next
    // key frame. Damage further forward in the group could spread to the frames built on it.
    for (int index = 12; index < 23; ++index)
        lastOfGroup = track.Read();
    Spoil(_path, *lastOfGroup);

    std::vector<int> expected(36);
    std::iota(expected.begin(), expected.end(), 0);
    // The lost frame keeps its place, so that frame 24 is still found at index 24.
    expected[23] = -1;
    const auto reader = VideoReader::Open(_path);
    ASSERT_TRUE(reader);
    EXPECT_EQ(NumbersInOrder(*reader), expected);
    ExpectSameByEveryRoute(*reader);
}

TEST_F(VideoReaderTest, AMutatedFileIsRefusedOrGivesFramesOfItsSize) {
    const fs::path valid = WriteVideo(_platform.Dir() / "valid.mp4", 26, NumberedFrame, {.BFrames = 2, .Rotation = 90});
    std::mt19937 random(7);
    int framesRead = 0;
    for (int round = 0; round < 150; ++round) {
        // Every round starts from the valid file, so damage does not pile up; at most four bytes
        // differ.
        fs::copy_file(valid, _path, fs::copy_options::overwrite_existing);
        for (int change = 0; change < 4; ++change)
            Overwrite(static_cast<std::int64_t>(random() % fs::file_size(valid)), {static_cast<char>(random())});
        const auto reader = VideoReader::Open(_path);
        if (!reader)
            continue;
        // The order goes forward to the last frame, then back, then on by one. An empty frame is
        // accepted, but one that is given must have the stated size.
        for (const int index : {0, 1, 25, 11, 12}) {
            if (const Texture frame = reader->ReadFrame(index)) {
                ++framesRead;
                EXPECT_EQ(std::pair(frame.Width(), frame.Height()), std::pair(reader->Width(), reader->Height()));
            }
        }
    }
    // Refused files and empty frames check nothing, so without this the test would pass even if no
    // mutated file could be read.
    EXPECT_GT(framesRead, 0);
}

} // namespace
} // namespace quorvane::test
