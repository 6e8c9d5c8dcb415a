#include "platform/image/ImageCodec.h"

#include "platform/image/QtImage.h"
#include "tests/support/Quadrants.h"
#include "tests/support/TestPlatform.h"

#include <QBuffer>
#include <QColorSpace>

#include <gmock/gmock.h>

#include <cmath>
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

/// The TIFF data of an EXIF block that tells to show the picture in this orientation, 1 to 8.
Bytes Orientation(std::uint8_t orientation) {
    return {'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1, 1, 0x12, 0, 3, 0, 0, 0, 1, 0, orientation, 0, 0, 0, 0, 0, 0};
}

Bytes BigEndian(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

/// A PNG chunk of this type, with its length and checksum.
Bytes Chunk(const char (&type)[5], const Bytes& data) {
    Bytes typed(type, type + 4);
    typed.insert(typed.end(), data.begin(), data.end());
    Bytes chunk = BigEndian(static_cast<std::uint32_t>(data.size()));
    chunk.insert(chunk.end(), typed.begin(), typed.end());
    const Bytes check = BigEndian(static_cast<std::uint32_t>(crc32(0, typed.data(), static_cast<uInt>(typed.size()))));
    chunk.insert(chunk.end(), check.begin(), check.end());
    return chunk;
}

/// With a chunk of this type right after its header.
Bytes WithChunk(Bytes png, const char (&type)[5], const Bytes& data) {
    const Bytes chunk = Chunk(type, data);
    constexpr std::ptrdiff_t AfterHeader = 8 + 25;
    png.insert(png.begin() + AfterHeader, chunk.begin(), chunk.end());
    return png;
}

/// A PNG of any colour type and depth of whole bytes, which the encoder does not write: its rows of samples, each
/// unfiltered, with these chunks before them.
Bytes RawPng(int width, int height, std::uint8_t depth, std::uint8_t colourType, const Bytes& rows,
             const std::vector<Bytes>& chunks) {
    Bytes header = BigEndian(static_cast<std::uint32_t>(width));
    const Bytes tall = BigEndian(static_cast<std::uint32_t>(height));
    header.insert(header.end(), tall.begin(), tall.end());
    header.insert(header.end(), {depth, colourType, 0, 0, 0});
    const std::size_t rowBytes = rows.size() / static_cast<std::size_t>(height);
    Bytes filtered;
    for (std::size_t row = 0; row < static_cast<std::size_t>(height); ++row) {
        filtered.push_back(0);
        filtered.insert(filtered.end(), rows.begin() + std::ptrdiff_t(row * rowBytes),
                        rows.begin() + std::ptrdiff_t((row + 1) * rowBytes));
    }
    uLongf packedSize = compressBound(static_cast<uLong>(filtered.size()));
    Bytes packed(packedSize);
    EXPECT_EQ(compress(packed.data(), &packedSize, filtered.data(), static_cast<uLong>(filtered.size())), Z_OK);
    packed.resize(packedSize);
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    for (const Bytes& chunk : {Chunk("IHDR", header)})
        png.insert(png.end(), chunk.begin(), chunk.end());
    for (const Bytes& chunk : chunks)
        png.insert(png.end(), chunk.begin(), chunk.end());
    for (const Bytes& chunk : {Chunk("IDAT", packed), Chunk("IEND", {})})
        png.insert(png.end(), chunk.begin(), chunk.end());
    return png;
}

Bytes PngWithExif(const Texture& texture, const Bytes& exif) {
    return WithChunk(ImageCodec::EncodePng(texture), "eXIf", exif);
}

void AppendLittleEndian(Bytes& bytes, std::uint32_t value, int size = 4) {
    for (int byte = 0; byte < size; ++byte)
        bytes.push_back(static_cast<std::uint8_t>(value >> 8 * byte));
}

/// Lossless, in the extended form that can carry EXIF data.
Bytes WebpWithExif(const Texture& texture, const Bytes& exif) {
    QBuffer simple;
    EXPECT_TRUE(ToQImage(texture).save(&simple, "WEBP", 100));
    const QByteArray& riff = simple.data();
    constexpr qsizetype Chunks = 12;
    constexpr std::uint32_t HasExif = 0x08;
    Bytes chunks{'V', 'P', '8', 'X'};
    AppendLittleEndian(chunks, 10);
    AppendLittleEndian(chunks, HasExif);
    AppendLittleEndian(chunks, texture.Width() - 1, 3);
    AppendLittleEndian(chunks, texture.Height() - 1, 3);
    chunks.insert(chunks.end(), riff.begin() + Chunks, riff.end());
    chunks.insert(chunks.end(), {'E', 'X', 'I', 'F'});
    AppendLittleEndian(chunks, static_cast<std::uint32_t>(exif.size()));
    chunks.insert(chunks.end(), exif.begin(), exif.end());
    if (exif.size() % 2 != 0)
        chunks.push_back(0);
    Bytes webp{'R', 'I', 'F', 'F'};
    AppendLittleEndian(webp, static_cast<std::uint32_t>(chunks.size() + 4));
    webp.insert(webp.end(), {'W', 'E', 'B', 'P'});
    webp.insert(webp.end(), chunks.begin(), chunks.end());
    return webp;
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

TEST_F(ImageCodecTest, APhotoOfAnyKindIsShownInTheOrientationItsExifDataGives) {
    // Stored as "RGBS", four colours in reading order, and 6 x 4; from orientation 5 on, it is shown 4 x 6.
    const Texture stored = test::Quadrants(6, 4);
    const char* const shown[] = {"RGBS", "GRSB", "SBGR", "BSRG", "RBGS", "BRSG", "SGBR", "GSRB"};
    const auto jpeg = [](const Texture& picture, const Bytes& exif) {
        Bytes file = ImageCodec::EncodeJpeg(picture, 100);
        const Bytes segment{0xFF, 0xE1, 0, static_cast<std::uint8_t>(exif.size() + 8), 'E', 'x', 'i', 'f', 0, 0};
        file.insert(file.begin() + 2, segment.begin(), segment.end());
        file.insert(file.begin() + 2 + std::ssize(segment), exif.begin(), exif.end());
        return file;
    };
    const std::pair<const char*, std::function<Bytes(const Texture&, const Bytes&)>> kinds[] = {
        {"JPEG", jpeg}, {"PNG", PngWithExif}, {"WebP", WebpWithExif}};
    for (const auto& [kind, write] : kinds) {
        for (std::uint8_t orientation = 1; orientation <= 8; ++orientation) {
            SCOPED_TRACE(testing::Message() << kind << ", orientation " << int{orientation});
            const Texture photo = Load(write(stored, Orientation(orientation)), "photo");
            EXPECT_EQ(test::CornersOf(photo), shown[orientation - 1]);
            EXPECT_EQ(photo.Width(), orientation < 5 ? 6 : 4);
        }
    }
    // Some writers keep the name that begins the EXIF segment of a JPEG.
    Bytes named{'E', 'x', 'i', 'f', 0, 0};
    const Bytes turned = Orientation(6);
    named.insert(named.end(), turned.begin(), turned.end());
    EXPECT_EQ(test::CornersOf(Load(PngWithExif(stored, named), "photo")), "BRSG");
    // An orientation outside the eight, and EXIF data that ends too soon, leave the picture as it is stored.
    const Bytes cut(turned.begin(), turned.end() - 10);
    for (const Bytes& exif : {Orientation(0), Orientation(9), cut}) {
        EXPECT_EQ(test::CornersOf(Load(PngWithExif(stored, exif), "photo")), "RGBS");
        EXPECT_EQ(test::CornersOf(Load(WebpWithExif(stored, exif), "photo")), "RGBS");
    }
}

TEST_F(ImageCodecTest, APngOfAnyKindIsOpaqueOrNotAsItsPixelsAre) {
    // A picture with one pixel left clear, by an alpha channel, a palette's transparent entry or a colour that tRNS
    // makes transparent, in its first row, its last one or its middle, where the rows' copy is cut in bands; stored
    // upright or on its side. Qt reads each into a format of its own.
    constexpr int Width = 20;
    constexpr int Height = 300;
    const struct Kind {
        const char* What;
        std::uint8_t Depth;
        std::uint8_t ColourType;
        /// The samples of a pixel, opaque or clear.
        Bytes Opaque;
        Bytes Clear;
        std::vector<Bytes> Chunks;
    } kinds[] = {
        {"grey and alpha", 8, 4, {90, 255}, {90, 0}, {}},
        {"grey and alpha of 16 bits", 16, 4, {90, 90, 255, 255}, {90, 90, 0, 0}, {}},
        {"colour and alpha of 16 bits", 16, 6, {1, 2, 3, 4, 5, 6, 255, 255}, {1, 2, 3, 4, 5, 6, 0, 0}, {}},
        {"colour and alpha", 8, 6, {10, 20, 30, 255}, {10, 20, 30, 0}, {}},
        {"colour and alpha of linear light, which Qt converts",
         8,
         6,
         {10, 20, 30, 255},
         {10, 20, 30, 0},
         {Chunk("gAMA", BigEndian(100000))}},
        {"a palette of linear light",
         8,
         3,
         {0},
         {1},
         {Chunk("gAMA", BigEndian(100000)), Chunk("PLTE", {10, 20, 30, 200, 40, 80}), Chunk("tRNS", {255, 0})}},
        {"a palette with a transparent entry",
         8,
         3,
         {0},
         {1},
         {Chunk("PLTE", {10, 20, 30, 200, 40, 80}), Chunk("tRNS", {255, 0})}},
        {"colour of which tRNS makes one transparent",
         8,
         2,
         {10, 20, 30},
         {200, 40, 80},
         {Chunk("tRNS", {0, 200, 0, 40, 0, 80})}},
        {"grey of which tRNS makes one transparent", 8, 0, {90}, {91}, {Chunk("tRNS", {0, 91})}},
    };
    for (const Kind& kind : kinds) {
        for (const int clearRow : {-1, 0, Height / 2, Height - 1}) {
            Bytes rows;
            for (int y = 0; y < Height; ++y)
                for (int x = 0; x < Width; ++x) {
                    const Bytes& pixel = y == clearRow && x == Width - 1 ? kind.Clear : kind.Opaque;
                    rows.insert(rows.end(), pixel.begin(), pixel.end());
                }
            const Bytes png = RawPng(Width, Height, kind.Depth, kind.ColourType, rows, kind.Chunks);
            for (const Bytes& file : {png, WithChunk(png, "eXIf", Orientation(6))}) {
                const bool turned = file.size() > png.size();
                SCOPED_TRACE(testing::Message()
                             << kind.What << ", clear in row " << clearRow << (turned ? ", on its side" : ""));
                const Texture photo = Load(file, "photo.png");
                ASSERT_TRUE(photo);
                EXPECT_EQ(photo.Width(), turned ? Height : Width);
                const auto clear = std::ranges::count_if(photo.Pixels(), [](Pixel pixel) { return pixel.A != 255; });
                EXPECT_EQ(clear, clearRow < 0 ? 0 : 1);
                EXPECT_EQ(std::ranges::count_if(photo.Pixels(), [](Pixel pixel) { return pixel.A == 0; }), clear);
                EXPECT_EQ(photo.IsOpaque(), clearRow < 0);
            }
        }
    }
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
                                                   {"the start of a WebP", {'R', 'I', 'F', 'F'}},
                                                   {"61,680 pixels square", huge}};
    for (const auto& [what, file] : cases) {
        EXPECT_FALSE(Load(file)) << what;
        EXPECT_FALSE(ImageCodec::DecodePng(file)) << what;
    }
    EXPECT_FALSE(ImageCodec::LoadPhoto(Platform.Dir(), 2048));
    EXPECT_FALSE(ImageCodec::LoadPhoto(Platform.Dir() / "missing.jpg", 2048));
}

/// The bytes of a file that Qt writes, in `format`, of a picture whose colour space it embeds where it has one.
Bytes Saved(const QImage& picture, const char* format) {
    QBuffer file;
    EXPECT_TRUE(picture.save(&file, format, 100)) << format;
    return {file.data().begin(), file.data().end()};
}

/// The picture's sRGB colours converted into `space`, at 16 bits a channel where `deep`, else at 8.
QImage InSpace(const Texture& srgb, const QColorSpace& space, bool deep) {
    QImage picture = ToQImage(srgb).convertToFormat(deep ? QImage::Format_RGBX64 : QImage::Format_RGBX8888);
    picture.setColorSpace(QColorSpace::SRgb);
    picture.convertToColorSpace(space);
    return picture;
}

/// The picture's sRGB colours as light, at 16 bits a channel, with no colour space of its own.
QImage AsLinearLight(const Texture& srgb) {
    QImage picture = ToQImage(srgb).convertToFormat(QImage::Format_RGBX64);
    for (int y = 0; y < picture.height(); ++y) {
        auto* row = reinterpret_cast<QRgba64*>(picture.scanLine(y));
        for (int x = 0; x < picture.width(); ++x) {
            const auto linear = [](std::uint16_t level) {
                const double v = level / 65535.0;
                const double light = v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
                return static_cast<std::uint16_t>(std::lround(light * 65535));
            };
            row[x] = QRgba64::fromRgba64(linear(row[x].red()), linear(row[x].green()), linear(row[x].blue()), 65535);
        }
    }
    return picture;
}

/// The JPEG with an ICC profile in its one APP2 segment: the marker, the length, the name, piece 1 of 1.
Bytes WithIccProfile(Bytes jpeg, const QByteArray& profile) {
    const std::size_t length = 2 + 12 + 2 + static_cast<std::size_t>(profile.size());
    QByteArray segment("\xFF\xE2", 2);
    segment.append(static_cast<char>(length >> 8)).append(static_cast<char>(length));
    segment.append("ICC_PROFILE\0\x01\x01", 14).append(profile);
    jpeg.insert(jpeg.begin() + 2, segment.begin(), segment.end());
    return jpeg;
}

/// A gAMA chunk's value: the inverse of the gamma, times 100,000.
Bytes Gamma(std::uint32_t inverseTimes100k) {
    return BigEndian(inverseTimes100k);
}

/// A cHRM chunk of sRGB's white point and primaries, each times 100,000.
Bytes SrgbChromaticities() {
    Bytes chunk;
    for (const std::uint32_t value : {31270u, 32900u, 64000u, 33000u, 30000u, 60000u, 15000u, 6000u}) {
        const Bytes part = BigEndian(value);
        chunk.insert(chunk.end(), part.begin(), part.end());
    }
    return chunk;
}

TEST_F(ImageCodecTest, APhotoInAnotherColourSpaceShowsItsOwnColours) {
    // Each file holds the colours of the quadrants, saved in the colour space that it names: read as sRGB, the
    // saturated ones are far off, and a linear one is dark.
    const Texture quadrants = test::Quadrants(32, 32);
    const Texture grey = FromQImage(ToQImage(quadrants).convertToFormat(QImage::Format_Grayscale8));
    const QImage greyLight = AsLinearLight(grey).convertToFormat(QImage::Format_Grayscale16);
    // Levels by which a pixel may be off: a round trip through 8 bits rounds, and a JPEG's compression more.
    constexpr int Rounding = 2;
    constexpr int Compression = 8;
    const struct {
        const char* What;
        Bytes File;
        Texture Expected;
        int Tolerance;
    } cases[] = {
        {"PNG in Display P3", Saved(InSpace(quadrants, QColorSpace::DisplayP3, false), "PNG"), quadrants, Rounding},
        {"JPEG in Display P3", Saved(InSpace(quadrants, QColorSpace::DisplayP3, false), "JPEG"), quadrants,
         Compression},
        {"JPEG in Adobe RGB", Saved(InSpace(quadrants, QColorSpace::AdobeRgb, false), "JPEG"), quadrants, Compression},
        {"WebP in ProPhoto RGB", Saved(InSpace(quadrants, QColorSpace::ProPhotoRgb, true), "WEBP"), quadrants,
         Rounding},
        {"16-bit PNG with a linear profile", Saved(InSpace(quadrants, QColorSpace::SRgbLinear, true), "PNG"), quadrants,
         Rounding},
        {"16-bit PNG of linear light by gAMA and cHRM",
         WithChunk(WithChunk(Saved(AsLinearLight(quadrants), "PNG"), "cHRM", SrgbChromaticities()), "gAMA",
                   Gamma(100'000)),
         quadrants, Rounding},
        {"16-bit grey PNG of linear light by gAMA", WithChunk(Saved(greyLight, "PNG"), "gAMA", Gamma(100'000)), grey,
         Rounding},
    };
    for (const auto& [what, file, expected, tolerance] : cases) {
        SCOPED_TRACE(what);
        const Texture photo = Load(file, "photo");
        ASSERT_TRUE(photo);
        for (const auto& [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) {
            EXPECT_LE(test::ColorDistance(test::PixelFromTop(photo, x, y), test::PixelFromTop(expected, x, y)),
                      tolerance)
                << x << ", " << y;
        }
    }
}

TEST_F(ImageCodecTest, APhotoInSrgbKeepsItsPixels) {
    // What names sRGB, or a gamma of 2.2 with or without sRGB's primaries, as most tools write a PNG, is read as it
    // is stored: the photos that every analysis has been made on read as before.
    const Texture noise = Noise(64, 48, true);
    const Bytes png = ImageCodec::EncodePng(noise);
    QImage tagged = ToQImage(noise);
    tagged.setColorSpace(QColorSpace::SRgb);
    const Bytes jpeg = ImageCodec::EncodeJpeg(noise, 90);
    const Texture plainJpeg = Load(jpeg, "photo");
    ASSERT_TRUE(plainJpeg);
    const std::tuple<const char*, Bytes, Texture> cases[] = {
        {"PNG with an sRGB profile", Saved(tagged, "PNG"), noise},
        {"PNG of gamma 2.2 and sRGB's primaries",
         WithChunk(WithChunk(png, "cHRM", SrgbChromaticities()), "gAMA", Gamma(45'455)), noise},
        {"PNG of gamma 2.2", WithChunk(png, "gAMA", Gamma(45'455)), noise},
        {"JPEG with an sRGB profile", WithIccProfile(jpeg, QColorSpace(QColorSpace::SRgb).iccProfile()), plainJpeg},
    };
    for (const auto& [what, file, expected] : cases) {
        const Texture photo = Load(file, "photo");
        EXPECT_TRUE(std::ranges::equal(photo.Pixels(), expected.Pixels())) << what;
    }
}

} // namespace
} // namespace quorvane::platform
