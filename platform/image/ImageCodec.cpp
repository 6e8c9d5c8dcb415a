#include "platform/image/ImageCodec.h"

#include "platform/image/ColourSpace.h"
#include "platform/image/JpegDecoder.h"
#include "platform/image/Orientation.h"
#include "platform/image/PhotoSize.h"
#include "platform/image/QtImage.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <stdexcept>

namespace quorvane::platform::ImageCodec {

namespace {

/// Above the 200 megapixels of the largest phone cameras.
constexpr qint64 MaxPixels = MaxPhotoPixels;
constexpr int MaxDecodedMegabytes = 1024;

bool HasSaneSize(const QImageReader& reader) {
    static std::once_flag limitRaised;
    std::call_once(limitRaised, QImageReader::setAllocationLimit, MaxDecodedMegabytes);
    const QSize size = reader.size();
    return !size.isEmpty() && qint64{size.width()} * size.height() <= MaxPixels;
}

/// The JPEG decoder paints whatever is missing grey and reports success, so look for the end marker ourselves. The
/// header segments are stepped over, because an embedded thumbnail has an end marker of its own.
bool IsWholeJpeg(QByteArrayView file) {
    constexpr uchar Marker = 0xFF;
    constexpr uchar StartOfScan = 0xDA;
    const auto byteAt = [&](qsizetype index) { return static_cast<uchar>(file[index]); };

    qsizetype at = 2;
    while (at + 3 < file.size() && byteAt(at) == Marker && byteAt(at + 1) != StartOfScan)
        at += byteAt(at + 1) == Marker ? 1 : 2 + byteAt(at + 2) * 256 + byteAt(at + 3);
    return at < file.size() && file.indexOf("\xFF\xD9", at) >= 0;
}

/// Reads the bytes where they lie; they must outlive it.
class PngReader {
public:
    explicit PngReader(std::span<const std::uint8_t> bytes) : _reader(&_buffer, "png") {
        _buffer.setData(QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes)));
        _reader.setAutoDetectImageFormat(false);
    }

    QImageReader& operator*() { return _reader; }

private:
    QBuffer _buffer;
    QImageReader _reader;
};

/// Opens the file by the bytes of its name, which need not be UTF-8 as the name of a QFile must. False, with nothing
/// read, for anything but a regular file: a pipe or a device could keep the reader waiting for ever.
bool OpenRegularFile(const std::filesystem::path& path, QFile& file) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0)
        return false;
    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) ||
        !file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

/// What Qt's reader takes for a JPEG, whatever the file's name.
constexpr QByteArrayView JpegStart("\xFF\xD8", 2);

/// Any format that Qt reads, decided by the content, in sRGB's colours, turned by its EXIF data where Qt's reader reads
/// that and where only this layer does.
Texture ReadWithQt(QIODevice& device, int maxSize) {
    const QImageIOHandler::Transformations turn = Orientation::OfPngOrWebp(device);
    QImageReader reader(&device);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    if (!HasSaneSize(reader))
        return {};
    if (const QSize limited = LimitedTo(reader.size(), maxSize); limited != reader.size())
        reader.setScaledSize(limited);
    QImage image = reader.read();
    ColourSpace::IntoSrgb(image);
    if (reader.transformation() != QImageIOHandler::TransformationNone)
        return FromQImage(std::move(image));
    return FromQImage(Orientation::Upright(std::move(image), turn));
}

} // namespace

std::vector<std::uint8_t> EncodeJpeg(const Texture& texture, int quality) {
    QBuffer encoded;
    if (!ToQImage(texture).save(&encoded, "JPEG", quality))
        throw std::runtime_error("The image could not be encoded as JPEG.");
    return {encoded.data().begin(), encoded.data().end()};
}

Texture DecodePng(std::span<const std::uint8_t> bytes) {
    PngReader reader(bytes);
    return HasSaneSize(*reader) ? FromQImage((*reader).read()) : Texture();
}

std::optional<ImageSize> PngSize(std::span<const std::uint8_t> bytes) {
    PngReader reader(bytes);
    const QSize size = (*reader).size();
    if (!size.isValid())
        return std::nullopt;
    return ImageSize{size.width(), size.height()};
}

Texture LoadPhoto(const std::filesystem::path& path, int maxSize) {
    QFile file;
    if (!OpenRegularFile(path, file))
        return {};
    if (file.peek(2) != JpegStart)
        return ReadWithQt(file, maxSize);

    // A JPEG is read once, into memory, where its end is looked for too.
    QByteArray jpeg = file.readAll();
    if (!IsWholeJpeg(jpeg))
        return {};
    const std::span bytes(reinterpret_cast<const std::uint8_t*>(jpeg.constData()), static_cast<size_t>(jpeg.size()));
    if (std::optional<Texture> decoded = JpegDecoder::TryDecode(bytes, maxSize, MaxPixels))
        return *std::move(decoded);
    QBuffer buffer(&jpeg);
    return buffer.open(QIODevice::ReadOnly) ? ReadWithQt(buffer, maxSize) : Texture();
}

} // namespace quorvane::platform::ImageCodec
