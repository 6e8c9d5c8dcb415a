#include "platform/image/Orientation.h"

#include "platform/image/QtImage.h"
#include "platform/loop/FrameLoop.h"

#include <QColorSpace>
#include <QTransform>

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>

namespace quorvane::platform::Orientation {

namespace {

using Turn = QImageIOHandler::Transformations;

/// Far more than a block of EXIF data that tells only the orientation needs: a larger one is not read.
constexpr qint64 MaxExifBytes = 1 << 20;
/// Far more chunks than lie before a photo's EXIF data, and few enough that a file made of tiny chunks is not read
/// header by header to its end.
constexpr int MaxChunksBefore = 4096;

/// The eight EXIF orientations in Qt's words, as its JPEG reader tells them.
constexpr std::array<QImageIOHandler::Transformation, 8> TurnOf{QImageIOHandler::TransformationNone,
                                                                QImageIOHandler::TransformationMirror,
                                                                QImageIOHandler::TransformationRotate180,
                                                                QImageIOHandler::TransformationFlip,
                                                                QImageIOHandler::TransformationFlipAndRotate90,
                                                                QImageIOHandler::TransformationRotate90,
                                                                QImageIOHandler::TransformationMirrorAndRotate90,
                                                                QImageIOHandler::TransformationRotate270};

/// The orientation tag of the first directory of TIFF data, the form that EXIF data takes: none where there is no
/// such tag of one short value.
std::optional<int> OrientationTag(QByteArrayView tiff) {
    // Some writers keep the name that begins a JPEG's EXIF segment.
    if (tiff.startsWith(QByteArrayView("Exif\0\0", 6)))
        tiff = tiff.sliced(6);
    const bool bigEndian = tiff.startsWith("MM");
    if (!bigEndian && !tiff.startsWith("II"))
        return std::nullopt;
    const auto number = [&](qsizetype at, int bytes) -> std::optional<std::uint32_t> {
        if (at < 0 || at > tiff.size() - bytes)
            return std::nullopt;
        std::uint32_t value = 0;
        for (int i = 0; i < bytes; ++i) {
            const auto byte = static_cast<std::uint8_t>(tiff[at + (bigEndian ? i : bytes - 1 - i)]);
            value = value << 8 | byte;
        }
        return value;
    };
    constexpr std::uint32_t Orientation = 0x0112;
    constexpr std::uint32_t Short = 3;
    constexpr int EntrySize = 12;
    const std::optional<std::uint32_t> directory = number(4, 4);
    const std::optional<std::uint32_t> entries = directory ? number(*directory, 2) : std::nullopt;
    for (std::uint32_t entry = 0; entries && entry < *entries; ++entry) {
        const qsizetype at = qsizetype{*directory} + 2 + qsizetype{entry} * EntrySize;
        if (number(at, 2) == Orientation && number(at + 2, 2) == Short && number(at + 4, 4) == 1u) {
            const std::optional<std::uint32_t> value = number(at + 8, 2);
            return value ? std::optional(static_cast<int>(*value)) : std::nullopt;
        }
    }
    return std::nullopt;
}

Turn TurnOfData(const QByteArray& exif) {
    const std::optional<int> orientation = OrientationTag(exif);
    if (!orientation || *orientation < 1 || *orientation > static_cast<int>(TurnOf.size()))
        return QImageIOHandler::TransformationNone;
    return TurnOf[static_cast<std::size_t>(*orientation - 1)];
}

/// Where a file's chunks begin, which of them holds the EXIF data, and in which order the bytes of a chunk's length
/// come.
struct ChunkForm {
    qint64 First = 0;
    QByteArrayView ExifType;
    /// The chunk at which the search ends: a PNG's EXIF data counts only before its pixels, as viewers read it, and
    /// a large file's many chunks of pixels are not walked through.
    QByteArrayView LastType;
    bool BigEndianLength = false;
    /// Beyond the data: a PNG chunk's checksum, a WebP chunk's byte that makes its length even.
    qint64 Trailer(qint64 length) const { return BigEndianLength ? 4 : length % 2; }
};

/// The data of the first chunk of that type, found by reading the headers of those before it.
std::optional<QByteArray> ExifChunk(QIODevice& device, const ChunkForm& form) {
    qint64 at = form.First;
    for (int chunk = 0; chunk < MaxChunksBefore && device.seek(at); ++chunk) {
        const QByteArray header = device.read(8);
        if (header.size() < 8)
            return std::nullopt;
        const QByteArrayView type = QByteArrayView(header).sliced(form.BigEndianLength ? 4 : 0, 4);
        const QByteArrayView size = QByteArrayView(header).sliced(form.BigEndianLength ? 0 : 4, 4);
        qint64 bytes = 0;
        for (int i = 0; i < 4; ++i)
            bytes = bytes << 8 | static_cast<std::uint8_t>(size[form.BigEndianLength ? i : 3 - i]);
        if (type == form.ExifType)
            return bytes <= MaxExifBytes ? std::optional(device.read(bytes)) : std::nullopt;
        if (type == form.LastType)
            return std::nullopt;
        at += 8 + bytes + form.Trailer(bytes);
    }
    return std::nullopt;
}

/// Square tiles of this many pixels a side, whose source rows all stay in the cache while a quarter turn reads down
/// their columns.
constexpr int TileSide = 64;
/// Fewer rows than this are not worth a thread of their own.
constexpr int RowsABand = 64;

/// Writes `from` into `to`, which has the turned size and the same format: mirrored first, then turned a quarter
/// clockwise, as the flags say. Into memory of the caller's, as Qt's turns make their copies in malloc's, and in bands
/// side by side.
template <class Sample>
void TurnInto(const QImage& from, QImage& to, Turn turn) {
    const bool mirror = turn.testFlag(QImageIOHandler::TransformationMirror);
    const bool flip = turn.testFlag(QImageIOHandler::TransformationFlip);
    const bool quarter = turn.testFlag(QImageIOHandler::TransformationRotate90);
    const int width = from.width();
    const int height = from.height();
    const auto* source = from.constBits();
    const qsizetype stride = from.bytesPerLine();
    // Taken once, here: asking the image for its bits from every band would detach it from each.
    uchar* target = to.bits();
    const qsizetype targetStride = to.bytesPerLine();
    const int rows = to.height();
    const int columns = to.width();
    // Where a pixel of the turned picture comes from: turned a quarter clockwise, its rows are the mirrored picture's
    // columns from the left and its columns that picture's rows from the bottom.
    const auto sourceOf = [&](int x, int y) {
        const int mirroredX = quarter ? y : x;
        const int mirroredY = quarter ? height - 1 - x : y;
        const int sourceX = mirror ? width - 1 - mirroredX : mirroredX;
        const int sourceY = flip ? height - 1 - mirroredY : mirroredY;
        return reinterpret_cast<const Sample*>(source + sourceY * stride) + sourceX;
    };
    WorkerPool* pool = FrameLoop::CurrentWorkers();
    const int bands = pool ? std::clamp(rows / RowsABand, 1, pool->Width()) : 1;
    RunParts(pool, bands, [&](int band) {
        const int top = rows * band / bands;
        const int bottom = rows * (band + 1) / bands;
        for (int tileTop = top; tileTop < bottom; tileTop += TileSide) {
            for (int tileLeft = 0; tileLeft < columns; tileLeft += TileSide) {
                for (int y = tileTop; y < std::min(bottom, tileTop + TileSide); ++y) {
                    auto* row = reinterpret_cast<Sample*>(target + y * targetStride);
                    for (int x = tileLeft; x < std::min(columns, tileLeft + TileSide); ++x)
                        row[x] = *sourceOf(x, y);
                }
            }
        }
    });
}

} // namespace

Turn OfPngOrWebp(QIODevice& device) {
    const QByteArray start = device.peek(12);
    const bool png = start.startsWith("\x89PNG\r\n\x1A\n");
    const bool webp = start.size() == 12 && start.startsWith("RIFF") && start.endsWith("WEBP");
    if (!png && !webp)
        return QImageIOHandler::TransformationNone;
    // A PNG chunk's header is its length and then its type, a WebP chunk's its type and then its length.
    const ChunkForm form = png ? ChunkForm{8, "eXIf", "IDAT", true} : ChunkForm{12, "EXIF", {}, false};
    const std::optional<QByteArray> exif = ExifChunk(device, form);
    device.seek(0);
    return exif ? TurnOfData(*exif) : QImageIOHandler::TransformationNone;
}

QImage Upright(QImage image, Turn turn) {
    if (turn == QImageIOHandler::TransformationNone)
        return image;
    const int bytesPerPixel = image.depth() / 8;
    QImage turned;
    if (image.depth() % 8 == 0 && (bytesPerPixel == 1 || bytesPerPixel == 4)) {
        const bool quarter = turn.testFlag(QImageIOHandler::TransformationRotate90);
        turned = NewImage(quarter ? image.height() : image.width(), quarter ? image.width() : image.height(),
                          image.format());
    }
    if (turned.isNull()) {
        // Qt's own turn, whose copy is malloc's.
        if (turn == QImageIOHandler::TransformationRotate270)
            return image.transformed(QTransform().rotate(270));
        image = std::move(image).mirrored(turn.testFlag(QImageIOHandler::TransformationMirror),
                                          turn.testFlag(QImageIOHandler::TransformationFlip));
        return turn.testFlag(QImageIOHandler::TransformationRotate90) ? image.transformed(QTransform().rotate(90))
                                                                      : image;
    }
    if (bytesPerPixel == 1)
        TurnInto<std::uint8_t>(image, turned, turn);
    else
        TurnInto<std::uint32_t>(image, turned, turn);
    if (image.format() == QImage::Format_Indexed8)
        turned.setColorTable(image.colorTable());
    turned.setColorSpace(image.colorSpace());
    return turned;
}

} // namespace quorvane::platform::Orientation
