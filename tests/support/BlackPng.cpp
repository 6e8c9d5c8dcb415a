/*
 * Builds a black PNG in a string: signature, header, one data chunk and the end marker. The rows
 * are compressed first, since a chunk opens with the length of its data, which is known only once
 * the stream is complete.
 */
#include "tests/support/BlackPng.h"

#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace quorvane::test {

namespace {

void PutBigEndian(std::string& bytes, std::uint32_t value) {
    // From the highest byte to the lowest: 300 is 0x12C and becomes 00 00 01 2C.
    for (int shift = 24; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>(value >> shift));
}

void PutChunk(std::string& png, const char* type, const std::string& data) {
    // The length counts the data alone, while the checksum below covers the four letters of the
    // type as well.
    PutBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const std::string typed = type + data;
    png += typed;
    PutBigEndian(png, crc32(0, reinterpret_cast<const Bytef*>(typed.data()), static_cast<uInt>(typed.size())));
}

/// Row after row of a filter byte and `width` zeros, streamed, so that the picture itself is never in memory.
std::string CompressedRows(int width, int height) {
    z_stream stream{};
    if (deflateInit(&stream, Z_BEST_COMPRESSION) != Z_OK)
        throw std::runtime_error("zlib does not start");
    const std::vector<Bytef> row(static_cast<size_t>(width) + 1);
    std::vector<Bytef> out(1 << 16);
    std::string compressed;
    // Runs once more than there are rows. That last pass brings no input and asks zlib to finish
    // the stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        stream.next_in = const_cast<Bytef*>(row.data());
        stream.avail_in = last ? 0 : static_cast<uInt>(row.size());
        int result = Z_OK;
        // A full buffer may mean that more output waits, so the call repeats. The last pass goes
        // on until zlib reports the end of the stream.
        do {
            stream.next_out = out.data();
            stream.avail_out = static_cast<uInt>(out.size());
            result = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char*>(out.data()), out.size() - stream.avail_out);
        } while (stream.avail_out == 0 || (last && result != Z_STREAM_END));
    }
    deflateEnd(&stream);
    return compressed;
}

} // namespace

std::string BlackPng(int width, int height) {
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string header;
    PutBigEndian(header, width);
    PutBigEndian(header, height);
    // Bit depth 8, grey, deflate, adaptive filters, not interlaced.
    header += std::string{8, 0, 0, 0, 0};
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", CompressedRows(width, height));
    PutChunk(png, "IEND", "");
    return png;
}

} // namespace quorvane::test
