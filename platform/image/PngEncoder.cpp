// PNG writing on zlib, in pieces side by side. Every import stores its photo as PNG while the user waits, and Qt's
// writer takes longer over that than the whole analysis does.
#include "platform/image/ImageCodec.h"
#include "platform/loop/FrameLoop.h"

#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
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
/// Small enough that a photo makes pieces for every thread, large enough that each compresses about as well as whole.
constexpr std::size_t PieceSize = std::size_t{256} << 10;

void AppendBigEndian(Bytes& out, std::uint32_t value) {
    for (const int shift : {24, 16, 8, 0})
        out.push_back(static_cast<std::uint8_t>(value >> shift));
}

void AppendChunk(Bytes& png, std::string_view type, std::span<const std::uint8_t> data) {
    AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
    const size_t checkedFrom = png.size();
    png.insert(png.end(), type.begin(), type.end());
    png.insert(png.end(), data.begin(), data.end());
    AppendBigEndian(png, static_cast<std::uint32_t>(crc32(crc32(0, nullptr, 0), png.data() + checkedFrom,
                                                          static_cast<uInt>(png.size() - checkedFrom))));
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

/// One piece of a deflate stream. Every piece but the last ends on a byte boundary without ending the stream, so that
/// the pieces, compressed apart, join into one stream.
Bytes CompressPiece(std::span<const std::uint8_t> piece, bool last) {
    // Room for the worst case, a zlib stream's framing and the flush's empty block among it.
    constexpr std::size_t RoomForFlush = 16;
    Bytes out(compressBound(static_cast<uLong>(piece.size())) + RoomForFlush);
    z_stream stream{};
    if (deflateInit2(&stream, FastestLevel, Z_DEFLATED, -MAX_WBITS, MAX_MEM_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
        throw std::bad_alloc();
    stream.next_in = const_cast<std::uint8_t*>(piece.data());
    stream.avail_in = static_cast<uInt>(piece.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, last ? Z_FINISH : Z_SYNC_FLUSH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    // Output that filled the room would mean more is pending.
    if (status != (last ? Z_STREAM_END : Z_OK) || stream.avail_in != 0 || stream.avail_out == 0)
        throw std::runtime_error("The PNG's pixels could not be compressed.");
    return out;
}

/// The zlib stream of the data, compressed in pieces side by side. The bytes depend on the data alone, not on the
/// number of threads: a photo is compressed in a fraction of the time that one thread takes.
Bytes Compress(const Bytes& data, int threads) {
    const std::size_t pieces = std::max<std::size_t>((data.size() + PieceSize - 1) / PieceSize, 1);
    std::vector<Bytes> compressed(pieces);
    std::vector<uLong> checksums(pieces);
    const auto pieceOf = [&](std::size_t i) {
        return std::span(data).subspan(i * PieceSize, std::min(PieceSize, data.size() - i * PieceSize));
    };
    std::atomic<std::size_t> next = 0;
    std::mutex failing;
    std::exception_ptr failure;
    const auto work = [&] {
        for (std::size_t i; (i = next++) < pieces;) {
            try {
                const auto piece = pieceOf(i);
                compressed[i] = CompressPiece(piece, i + 1 == pieces);
                checksums[i] = adler32(adler32(0, nullptr, 0), piece.data(), static_cast<uInt>(piece.size()));
            } catch (...) {
                const std::scoped_lock lock(failing);
                failure = std::current_exception();
            }
        }
    };
    // Each taker compresses the next piece that nobody has taken, on the worker pool's free threads and this one.
    WorkerPool* pool = FrameLoop::CurrentWorkers();
    const int takers = !pool ? 1 : threads > 0 ? std::min(threads, pool->Width()) : pool->Width();
    RunParts(pool, static_cast<int>(std::min<std::size_t>(pieces, takers)), [&](int) { work(); });
    if (failure)
        std::rethrow_exception(failure);

    // The zlib header for the fastest compression, the pieces, and the checksum of all the data.
    Bytes stream{0x78, 0x01};
    uLong checksum = adler32(0, nullptr, 0);
    for (std::size_t i = 0; i < pieces; ++i) {
        stream.insert(stream.end(), compressed[i].begin(), compressed[i].end());
        checksum = adler32_combine(checksum, checksums[i], static_cast<z_off_t>(pieceOf(i).size()));
    }
    AppendBigEndian(stream, static_cast<std::uint32_t>(checksum));
    return stream;
}

} // namespace

Bytes EncodePng(const Texture& texture, int threads) {
    if (!texture)
        throw std::runtime_error("There is no image to encode as PNG.");
    const bool opaque = texture.IsOpaque() || AllOpaque(texture.Pixels());

    Bytes header;
    AppendBigEndian(header, texture.Width());
    AppendBigEndian(header, texture.Height());
    // The zeros are PNG's only compression method, its only filter method, and no interlacing.
    header.insert(header.end(), {BitsPerChannel, opaque ? ColorTypeRgb : ColorTypeRgba, 0, 0, 0});
    const Bytes data = Compress(opaque ? FilteredRows<3>(texture) : FilteredRows<4>(texture), threads);

    constexpr size_t RoomForFraming = 64;
    Bytes png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png.reserve(data.size() + RoomForFraming);
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", data);
    AppendChunk(png, "IEND", {});
    return png;
}

} // namespace quorvane::platform::ImageCodec
