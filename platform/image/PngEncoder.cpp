// PNG writing on libdeflate. Every import stores its photo as PNG while the user waits, and Qt's writer takes
// longer over that than the whole analysis does.
#include "platform/image/ImageCodec.h"

#include <libdeflate.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string_view>

namespace quorvane::platform::ImageCodec {

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr int FastestLevel = 1;
constexpr std::uint8_t BitsPerChannel = 8;
constexpr std::uint8_t ColorTypeRgb = 2;
constexpr std::uint8_t ColorTypeRgba = 6;
constexpr std::uint8_t FilterUp = 2;

void AppendBigEndian(Bytes& out, std::uint32_t value) {
    for (const int shift : {24, 16, 8, 0})
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendChunk(Bytes& png, std::string_view type, std::span<const std::uint8_t> data) {
    AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const size_t checkedFrom = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    AppendBigEndian(png, libdeflate_crc32(0, png.data() + checkedFrom, png.size() - checkedFrom));
}

/// The rows from the top down, each as its difference from the row above.
template <size_t Channels>
Bytes FilteredRows(const Texture& texture) {
    const auto width = static_cast<size_t>(texture.Width());
    const std::vector<Pixel> aboveFirstRow(width);
    Bytes rows((1 + width * Channels) * texture.Height());
    std::uint8_t* out = rows.data();
    const Pixel* above = aboveFirstRow.data();
    for (int bufferRow = texture.Height() - 1; bufferRow >= 0; --bufferRow) {
        const Pixel* row = texture.Pixels().data() + bufferRow * width;
        *out++ = FilterUp;
        for (size_t x = 0; x < width; ++x, out += Channels) {
            out[0] = static_cast<std::uint8_t>(row[x].R - above[x].R);
            out[1] = static_cast<std::uint8_t>(row[x].G - above[x].G);
            out[2] = static_cast<std::uint8_t>(row[x].B - above[x].B);
            if constexpr (Channels == 4)
                out[3] = static_cast<std::uint8_t>(row[x].A - above[x].A);
        }
        above = row;
    }
    return rows;
}

Bytes Compress(const Bytes& data) {
    const std::unique_ptr<libdeflate_compressor, decltype(&libdeflate_free_compressor)> compressor(
        libdeflate_alloc_compressor(FastestLevel), &libdeflate_free_compressor);
    if (!compressor)
        throw std::bad_alloc();
    Bytes compressed(libdeflate_zlib_compress_bound(compressor.get(), data.size()));
    compressed.resize(
        libdeflate_zlib_compress(compressor.get(), data.data(), data.size(), compressed.data(), compressed.size()));
    return compressed;
}

} // namespace

Bytes EncodePng(const Texture& texture) {
    if (!texture)
        throw std::runtime_error("There is no image to encode as PNG.");
    const bool opaque = std::ranges::all_of(texture.Pixels(), [](Pixel pixel) { return pixel.A == 255; });

    Bytes header;
    AppendBigEndian(header, texture.Width());
    AppendBigEndian(header, texture.Height());
    // The zeros are PNG's only compression method, its only filter method, and no interlacing.
    header.insert(header.end(), {BitsPerChannel, opaque ? ColorTypeRgb : ColorTypeRgba, 0, 0, 0});
    const Bytes data = Compress(opaque ? FilteredRows<3>(texture) : FilteredRows<4>(texture));

    constexpr size_t RoomForFraming = 64;
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(data.size() + RoomForFraming);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", data);
    AppendChunk(png, "IEND", {});
    return png;
}

} // namespace quorvane::platform::ImageCodec
