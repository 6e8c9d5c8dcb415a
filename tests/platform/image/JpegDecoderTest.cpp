#include "platform/image/ImageCodec.h"

#include "platform/image/QtImage.h"
#include "tests/support/TestPlatform.h"

#include <QImageReader>
#include <gmock/gmock.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <future>
#include <latch>
#include <random>
#include <string_view>
#include <thread>

#include <malloc.h>

#include <jpeglib.h>

namespace quorvane::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

/// Gradients with noise on them, as a photo has both smooth and sharp parts.
std::vector<std::uint8_t> Scene(int width, int height, int channels) {
    std::mt19937 random(7);
    std::vector<std::uint8_t> samples;
    samples.reserve(static_cast<std::size_t>(width) * height * channels);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const double wave = 127 + 100 * std::sin(0.05 * x * (c + 1) + 0.03 * y);
                samples.push_back(static_cast<std::uint8_t>(std::clamp(wave + random() % 40 - 20.0, 0.0, 255.0)));
            }
        }
    }
    return samples;
}

struct Stored {
    J_COLOR_SPACE Input = JCS_RGB;
    int Channels = 3;
    J_COLOR_SPACE Kept = JCS_YCbCr;
    bool Progressive = false;
    /// Sequential, but each colour in a scan of its own, so that the whole file is read before any row.
    bool ScanPerColour = false;
    /// Restart markers every this many rows of blocks.
    int RestartRows = 0;
};

/// A JPEG made by the library, stored as no Qt writer stores it.
Bytes EncodeJpeg(int width, int height, Stored how) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = static_cast<JDIMENSION>(width);
    info.image_height = static_cast<JDIMENSION>(height);
    info.input_components = how.Channels;
    info.in_color_space = how.Input;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, how.Kept);
    jpeg_set_quality(&info, 90, TRUE);
    if (how.Progressive)
        jpeg_simple_progression(&info);
    std::vector<jpeg_scan_info> scans;
    for (int colour = 0; how.ScanPerColour && colour < how.Channels; ++colour)
        scans.push_back({.comps_in_scan = 1, .component_index = {colour}, .Ss = 0, .Se = DCTSIZE2 - 1});
    if (!scans.empty()) {
        info.scan_info = scans.data();
        info.num_scans = static_cast<int>(scans.size());
    }
    info.restart_in_rows = how.RestartRows;
    jpeg_start_compress(&info, TRUE);
    std::vector<std::uint8_t> samples = Scene(width, height, how.Channels);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = samples.data() + static_cast<std::size_t>(info.next_scanline) * width * how.Channels;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    Bytes jpeg(out, out + size);
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc, cppcoreguidelines-owning-memory): the library's buffer is malloc's
    std::free(out);
    return jpeg;
}

/// Inserts an EXIF segment with this orientation, 1 to 8.
Bytes WithOrientation(Bytes jpeg, std::uint8_t orientation) {
    jpeg.insert(jpeg.begin() + 2, {0xFF, 0xE1, 0, 34,   'E', 'x', 'i', 'f', 0, 0, 'M', 'M',         0, 42, 0, 0, 0, 8,
                                   0,    1,    1, 0x12, 0,   3,   0,   0,   0, 1, 0,   orientation, 0, 0,  0, 0, 0, 0});
    return jpeg;
}

struct JpegDecoderTest : testing::Test {
    test::TestPlatform Platform;

    std::filesystem::path Write(const Bytes& file) const {
        std::filesystem::path path = Platform.Dir() / "photo.jpg";
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::ssize(file));
        return path;
    }

    /// What Qt's reader makes of the file, told as the photo's loader tells it.
    static Texture ReadByQt(const std::filesystem::path& path, int maxSize) {
        QImageReader reader(QString::fromStdString(path.string()));
        reader.setAutoTransform(true);
        const QSize size = reader.size();
        if (std::max(size.width(), size.height()) > maxSize)
            reader.setScaledSize(size.scaled(maxSize, maxSize, Qt::KeepAspectRatio).expandedTo({1, 1}));
        return FromQImage(reader.read());
    }
};

TEST_F(JpegDecoderTest, APhotoHasQtsPixelsHoweverItIsStoredScaledOrTurned) {
    const Bytes qtWritten =
        ImageCodec::EncodeJpeg(FromQImage(QImage(Scene(301, 203, 4).data(), 301, 203, QImage::Format_RGBX8888)), 92);
    struct Case {
        const char* What;
        Bytes File;
        int MaxSize;
    };
    const std::vector<Case> cases{
        {"as Qt writes it, at full size", qtWritten, 2048},
        {"shrunk by the library's eighths and then smoothed", qtWritten, 128},
        {"shrunk by the library's eighths alone", EncodeJpeg(320, 160, {}), 160},
        {"shrunk to a few pixels", EncodeJpeg(320, 160, {}), 3},
        {"progressive", EncodeJpeg(250, 190, {.Progressive = true}), 100},
        {"stored as RGB", EncodeJpeg(250, 190, {.Kept = JCS_RGB}), 100},
        {"grey", EncodeJpeg(250, 190, {.Input = JCS_GRAYSCALE, .Channels = 1, .Kept = JCS_GRAYSCALE}), 2048},
        {"grey and shrunk", EncodeJpeg(250, 190, {.Input = JCS_GRAYSCALE, .Channels = 1, .Kept = JCS_GRAYSCALE}), 100},
        {"tall enough to be decoded in bands", EncodeJpeg(640, 1300, {}), 2048},
        {"in bands, a scan for each colour", EncodeJpeg(640, 1300, {.ScanPerColour = true}), 2048},
        {"in bands, with restart markers", EncodeJpeg(640, 1300, {.RestartRows = 1}), 2048},
        {"in bands and shrunk by eighths", EncodeJpeg(700, 2600, {}), 1300},
        {"in bands, shrunk and smoothed", EncodeJpeg(500, 2300, {.Kept = JCS_RGB}), 1000},
        {"CMYK, which Qt's reader reads", EncodeJpeg(120, 80, {.Input = JCS_CMYK, .Channels = 4, .Kept = JCS_CMYK}),
         64},
        {"YCCK, which Qt's reader reads", EncodeJpeg(120, 80, {.Input = JCS_CMYK, .Channels = 4, .Kept = JCS_YCCK}),
         2048},
    };
    for (const Case& c : cases) {
        for (std::uint8_t orientation = 1; orientation <= 8; ++orientation) {
            const std::filesystem::path path = Write(WithOrientation(c.File, orientation));
            const Texture expected = ReadByQt(path, c.MaxSize);
            ASSERT_TRUE(expected) << c.What;
            const Texture decoded = ImageCodec::LoadPhoto(path, c.MaxSize);
            ASSERT_TRUE(decoded) << c.What << ", orientation " << int{orientation};
            EXPECT_EQ(decoded.Width(), expected.Width()) << c.What << ", orientation " << int{orientation};
            EXPECT_EQ(decoded.Height(), expected.Height()) << c.What << ", orientation " << int{orientation};
            EXPECT_TRUE(std::ranges::equal(decoded.Pixels(), expected.Pixels()))
                << c.What << ", orientation " << int{orientation};
        }
    }
}

TEST_F(JpegDecoderTest, ADamagedPhotoIsReadAsQtReadsItOrRefused) {
    const Bytes tall = EncodeJpeg(640, 1300, {});
    const auto damaged = [](Bytes file, std::size_t from) {
        std::mt19937 random(3);
        for (std::size_t i = from; i < from + 400 && i + 2 < file.size(); ++i)
            file[i] = static_cast<std::uint8_t>(random() % 255);
        return file;
    };
    const Bytes cut(tall.begin(), tall.begin() + std::ssize(tall) / 2);
    // Samples of 12 bits, which neither reader decodes, claimed by the header of a photo of 8.
    Bytes twelveBits = tall;
    const Bytes startOfFrame{0xFF, 0xC0};
    const auto frame = std::search(twelveBits.begin(), twelveBits.end(), startOfFrame.begin(), startOfFrame.end());
    ASSERT_LT(frame + 4, twelveBits.end());
    frame[4] = 12;
    const std::pair<const char*, Bytes> cases[] = {
        {"damaged in its first band", damaged(tall, tall.size() / 5)},
        {"damaged in its last band", damaged(tall, tall.size() * 4 / 5)},
        {"damaged in its header", damaged(tall, 20)},
        {"nothing but its start", Bytes{0xFF, 0xD8, 0xFF}},
        {"claiming samples of 12 bits", twelveBits},
    };
    for (const auto& [what, file] : cases) {
        const std::filesystem::path path = Write(file);
        const Texture expected = ReadByQt(path, 2048);
        const Texture decoded = ImageCodec::LoadPhoto(path, 2048);
        ASSERT_EQ(decoded.Width(), expected.Width()) << what;
        EXPECT_TRUE(std::ranges::equal(decoded.Pixels(), expected.Pixels())) << what;
    }
    // Qt's reader makes grey of the missing half; a photo is only taken whole.
    EXPECT_FALSE(ImageCodec::LoadPhoto(Write(cut), 2048));
}

/// The bytes that malloc holds from the system in its arenas, those of every thread together.
std::size_t ArenaBytes() {
    char* text = nullptr;
    std::size_t length = 0;
    FILE* report = open_memstream(&text, &length);
    malloc_info(0, report);
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): closing the stream completes its text
    std::fclose(report);
    const std::string info(text, length);
    // NOLINTNEXTLINE(cppcoreguidelines-no-malloc, cppcoreguidelines-owning-memory): the stream's buffer is malloc's
    std::free(text);
    // The total follows the arenas' own.
    constexpr std::string_view Total = "<system type=\"current\" size=\"";
    const std::size_t at = info.rfind(Total);
    return at == std::string::npos ? 0 : std::stoull(info.substr(at + Total.size()));
}

TEST_F(JpegDecoderTest, APhotoDecodedOnAThreadLeavesItsArenaNoLarger) {
    // A block of tens of megabytes, once freed, has malloc keep blocks of that size in its arenas from then on, as the
    // networks' first runs do in the app.
    constexpr std::size_t Raised = std::size_t{30} << 20;
    static void* volatile held = nullptr;
    // NOLINTBEGIN(cppcoreguidelines-no-malloc, cppcoreguidelines-owning-memory): malloc's own thresholds are tested
    held = std::malloc(Raised);
    std::memset(held, 1, Raised);
    std::free(held);
    // NOLINTEND(cppcoreguidelines-no-malloc, cppcoreguidelines-owning-memory)
    // 25 MB of pixels as they are decoded, or 6 MB of grey, stored upright or turned as a phone stores a photo taken
    // upright, which the decoder turns, and grey, which it widens to a texture's bytes.
    const Bytes colour = EncodeJpeg(3000, 2200, {});
    const Bytes grey = EncodeJpeg(3000, 2200, {.Input = JCS_GRAYSCALE, .Channels = 1, .Kept = JCS_GRAYSCALE});
    const std::pair<const char*, Bytes> cases[] = {
        {"upright", colour},
        {"turned a quarter", WithOrientation(colour, 6)},
        {"turned back a quarter", WithOrientation(colour, 8)},
        {"mirrored and turned", WithOrientation(colour, 7)},
        {"upside down", WithOrientation(colour, 3)},
        {"grey", grey},
        {"grey and turned", WithOrientation(grey, 6)},
    };
    // Each decodes on a thread that lives on until all have been measured: the arena of a thread that has ended goes to
    // the next thread, whose photo would then fill what the last one left free.
    std::latch measured(1);
    std::vector<std::jthread> decoders;
    for (const auto& [what, file] : cases) {
        const std::filesystem::path path = Write(file);
        const std::size_t before = ArenaBytes();
        std::promise<bool> loaded;
        std::future<bool> photo = loaded.get_future();
        decoders.emplace_back([&measured, path, loaded = std::move(loaded)]() mutable {
            loaded.set_value(static_cast<bool>(ImageCodec::LoadPhoto(path, 4096)));
            measured.wait();
        });
        EXPECT_TRUE(photo.get()) << what;
        EXPECT_LT(ArenaBytes(), before + (std::size_t{12} << 20)) << what;
    }
    measured.count_down();
}

} // namespace
} // namespace quorvane::platform
