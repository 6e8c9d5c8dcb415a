#include "platform/image/ImageCodec.h"

#include "platform/image/QtImage.h"
#include "tests/support/TestPlatform.h"

#include <gmock/gmock.h>

#include <fstream>
#include <optional>
#include <random>

#include <zlib.h>

namespace quorvane::platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr Pixel Red{255, 0, 0, 255};
constexpr Pixel Blue{0, 0, 255, 255};

Texture Noise(int width, int height, bool opaque) {
    std::mt19937 random(1);
    const auto byte = [&] { return static_cast<std::uint8_t>(random()); };
    std::vector<Pixel> pixels(static_cast<size_t>(width) * height);
    for (Pixel& pixel : pixels)
        pixel = {byte(), byte(), byte(), opaque ? std::uint8_t{255} : byte()};
    return {width, height, std::move(pixels)};
}

Texture RedAboveBlue(int width, int height) {
    std::vector<Pixel> pixels(static_cast<size_t>(width) * height, Red);
    std::fill_n(pixels.begin(), pixels.size() / 2, Blue);
    return {width, height, std::move(pixels)};
}

/// Inserts the EXIF segment of a photo that must be turned a quarter clockwise to be upright.
Bytes WithQuarterTurn(Bytes jpeg) {
    jpeg.insert(jpeg.begin() + 2, {0xFF, 0xE1, 0, 34,   'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                   0,    1,    1, 0x12, 0,   3,   0,   0,   0, 1, 0,   6,   0, 0,  0, 0, 0, 0});
    return jpeg;
}

struct ImageCodecTest : testing::Test {
    test::TestPlatform Platform;

    Texture Load(const Bytes& file, const char* name = "photo ü.jpg") {
        std::ofstream(Platform.Dir() / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(file.data()), std::ssize(file));
        return ImageCodec::LoadPhoto(Platform.Dir() / name, 2048);
    }
};

/// The pixel rows that a PNG of one IDAT chunk holds, as zlib unpacks them after checking their checksum.
std::optional<Bytes> Inflated(const Bytes& png, std::size_t size) {
    constexpr std::size_t dataStart = 8 + 25 + 8; // the signature, the header chunk, the data chunk's length and type
    const std::size_t length = std::size_t{png[33]} << 24 | std::size_t{png[34]} << 16 | png[35] << 8 | png[36];
    Bytes rows(size);
    uLongf written = rows.size();
    if (uncompress(rows.data(), &written, png.data() + dataStart, length) != Z_OK || written != size)
        return std::nullopt;
    return rows;
}

TEST_F(ImageCodecTest, PngKeepsEveryPixelAndIsUprightForOtherPrograms) {
    // The larger ones are compressed in several pieces.
    for (const Texture& texture : {Noise(37, 21, true), Noise(37, 21, false), Noise(1, 1, true), Noise(613, 577, true),
                                   Noise(613, 577, false)}) {
        const Bytes png = ImageCodec::EncodePng(texture);
        const Texture decoded = ImageCodec::DecodePng(png);
        EXPECT_EQ(decoded.Width(), texture.Width());
        EXPECT_TRUE(std::ranges::equal(decoded.Pixels(), texture.Pixels()));
        const std::size_t channels = texture.Pixels().front().A == 255 ? 3 : 4;
        EXPECT_TRUE(Inflated(png, (1 + texture.Width() * channels) * texture.Height())) << "a whole, checked stream";
    }
    const Bytes png = ImageCodec::EncodePng(RedAboveBlue(8, 8).Scaled(4, 4));
    EXPECT_EQ(QImage::fromData(png.data(), static_cast<int>(png.size())).pixelColor(0, 0), QColor(Qt::red));
}

TEST_F(ImageCodecTest, APhotoIsTurnedUprightAndLimitedInSize) {
    const Texture photo = Load(WithQuarterTurn(ImageCodec::EncodeJpeg(RedAboveBlue(3000, 1500), 90)), "misnamed.png");
    ASSERT_EQ(photo.Width(), 1024);
    ASSERT_EQ(photo.Height(), 2048);
    EXPECT_GT(photo.Pixels().front().B, 200) << "the bottom of the stored picture is now its left side";
    EXPECT_GT(photo.Pixels().back().R, 200);
}

TEST_F(ImageCodecTest, BrokenFilesGiveNoPhoto) {
    const Bytes jpeg = ImageCodec::EncodeJpeg(Noise(256, 256, true), 90);
    const Bytes png = ImageCodec::EncodePng(Noise(256, 256, true));
    const auto firstHalf = [](const Bytes& file) { return Bytes(file.begin(), file.begin() + std::ssize(file) / 2); };
    Bytes huge = jpeg;
    const Bytes frameHeader{0xFF, 0xC0};
    std::fill_n(std::search(huge.begin(), huge.end(), frameHeader.begin(), frameHeader.end()) + 5, 4, 0xF0);

    ASSERT_TRUE(Load(jpeg));
    const std::pair<const char*, Bytes> cases[] = {{"empty", {}},
                                                   {"text", {'h', 'e', 'l', 'l', 'o'}},
                                                   {"half a JPEG", firstHalf(jpeg)},
                                                   {"half a PNG", firstHalf(png)},
                                                   {"61,680 pixels square", huge}};
    for (const auto& [what, file] : cases) {
        EXPECT_FALSE(Load(file)) << what;
        EXPECT_FALSE(ImageCodec::DecodePng(file)) << what;
    }
    EXPECT_FALSE(ImageCodec::LoadPhoto(Platform.Dir(), 2048));
    EXPECT_FALSE(ImageCodec::LoadPhoto(Platform.Dir() / "missing.jpg", 2048));
}

} // namespace
} // namespace quorvane::platform
