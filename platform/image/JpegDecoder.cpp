#include "platform/image/JpegDecoder.h"

#include "platform/image/ColourSpace.h"
#include "platform/image/Orientation.h"
#include "platform/image/PhotoSize.h"
#include "platform/image/QtImage.h"
#include "platform/loop/FrameLoop.h"

#include <QBuffer>
#include <QImage>
#include <QImageIOHandler>
#include <QImageReader>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <jpeglib.h>

namespace quorvane::platform::JpegDecoder {

namespace {

/// Qt's reader decodes at this quality unless told otherwise: the accurate transform and smooth upsampling of colour.
constexpr J_DCT_METHOD QtDctMethod = JDCT_ISLOW;
/// The marker that holds an ICC profile, in pieces of at most a marker's length.
constexpr int IccMarker = JPEG_APP0 + 2;
constexpr unsigned MaxMarkerLength = 0xFFFF;
constexpr int Eighths = 8;
/// Rows asked of the library at a time.
constexpr int RowsAtOnce = 16;

struct Failure {
    jpeg_error_mgr Manager;
    std::jmp_buf Jump;
};

[[noreturn]] void Fail(j_common_ptr info) {
    std::longjmp(reinterpret_cast<Failure*>(info->err)->Jump, 1);
}

/// Warnings of damaged data are the library's, and so are Qt's: a file cut short is refused by its missing end.
void Ignore(j_common_ptr /*info*/, int /*level*/) {}

/// Where the decoded rows go, top first.
struct Rows {
    uchar* First = nullptr;
    qsizetype Stride = 0;
};

/// The library's state for one file. Its calls that may fail jump back into the function that set the jump, which
/// holds nothing that needs destroying.
class Decompression {
public:
    explicit Decompression(std::span<const std::uint8_t> bytes) : _bytes(bytes) {
        _info.err = jpeg_std_error(&_failure.Manager);
        _failure.Manager.error_exit = Fail;
        _failure.Manager.emit_message = Ignore;
    }
    ~Decompression() { jpeg_destroy_decompress(&_info); }
    Decompression(const Decompression&) = delete;
    Decompression& operator=(const Decompression&) = delete;

    jpeg_decompress_struct& operator*() { return _info; }
    jpeg_decompress_struct* operator->() { return &_info; }

    /// False where the library refuses the header, or cannot set itself up. Its set-up may fail too, so it is made
    /// here, where a jump has somewhere to land; destroying one never made does nothing. `keepProfile` keeps the
    /// markers of an ICC profile for Profile.
    bool ReadHeader(bool keepProfile = false) {
        if (setjmp(_failure.Jump))
            return false;
        jpeg_create_decompress(&_info);
        jpeg_mem_src(&_info, _bytes.data(), static_cast<unsigned long>(_bytes.size()));
        if (keepProfile)
            jpeg_save_markers(&_info, IccMarker, MaxMarkerLength);
        return jpeg_read_header(&_info, TRUE) == JPEG_HEADER_OK;
    }

    /// The colour space of the ICC profile embedded in the file, after ReadHeader(true) and before the rows are read;
    /// invalid without one, and where its pieces are damaged.
    QColorSpace Profile() {
        JOCTET* profile = nullptr;
        unsigned length = 0;
        if (!ReadProfile(profile, length))
            return {};
        // The library hands the profile over in memory of its own allocation.
        const std::unique_ptr<JOCTET, void (*)(void*)> owned(profile, std::free);
        return ColourSpace::OfIccProfile(
            QByteArrayView(reinterpret_cast<const char*>(owned.get()), static_cast<qsizetype>(length)));
    }

    /// Sets the output up as Qt's reader does, shrunk by `eighths` eighths: a grey photo one byte a pixel, as Qt keeps
    /// it while it smooths, and a colour one four bytes a pixel in a texture's order.
    bool Prepare(int eighths, bool grey) {
        _info.scale_num = static_cast<unsigned>(eighths);
        _info.scale_denom = Eighths;
        _info.dct_method = QtDctMethod;
        _info.do_fancy_upsampling = TRUE;
        _info.out_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_RGBX;
        if (setjmp(_failure.Jump))
            return false;
        jpeg_calc_output_dimensions(&_info);
        return true;
    }

    /// Decodes the rows from `from` to `to` (excluded) into the rows of `pixels`, which has the output's size and
    /// format. The rows above are passed over, their data unpacked but not turned into pixels. False where the
    /// library fails.
    bool ReadRows(Rows pixels, JDIMENSION from, JDIMENSION to) {
        if (setjmp(_failure.Jump))
            return false;
        jpeg_start_decompress(&_info);
        if (from > 0 && jpeg_skip_scanlines(&_info, from) != from)
            return false;
        JSAMPROW rows[RowsAtOnce];
        while (_info.output_scanline < to) {
            const auto count = std::min<JDIMENSION>(RowsAtOnce, to - _info.output_scanline);
            for (JDIMENSION i = 0; i < count; ++i)
                rows[i] = pixels.First + (_info.output_scanline + i) * pixels.Stride;
            jpeg_read_scanlines(&_info, rows, count);
        }
        if (to == _info.output_height)
            jpeg_finish_decompress(&_info);
        else
            jpeg_abort_decompress(&_info);
        return true;
    }

private:
    bool ReadProfile(JOCTET*& profile, unsigned& length) {
        if (setjmp(_failure.Jump))
            return false;
        return jpeg_read_icc_profile(&_info, &profile, &length) != FALSE;
    }

    std::span<const std::uint8_t> _bytes;
    Failure _failure{};
    jpeg_decompress_struct _info{};
};

/// The eighths that Qt's reader asks the library for: the least that still reach the size, if that is less than all.
int QtEighths(QSize stored, QSize wanted) {
    if (wanted == stored)
        return Eighths;
    const double shrink = std::min(static_cast<double>(stored.width()) / wanted.width(),
                                   static_cast<double>(stored.height()) / wanted.height());
    return std::clamp(static_cast<int>(std::ceil(Eighths / shrink)), 1, Eighths);
}

/// The turn that Qt's reader reads from the file's EXIF data, in its own words.
QImageIOHandler::Transformations ExifTurn(std::span<const std::uint8_t> bytes) {
    QByteArray view = QByteArray::fromRawData(reinterpret_cast<const char*>(bytes.data()), std::ssize(bytes));
    QBuffer buffer(&view);
    QImageReader reader(&buffer, "jpeg");
    return reader.transformation();
}

/// Rows of the whole file's data that one band of a decode reads, below which a band is not worth a thread.
constexpr JDIMENSION MinRowsPerBand = 256;

/// Decodes the file into `image` in bands side by side, each by a decompression of its own that passes over the rows
/// above its band: every one unpacks the data before its rows, but only its own rows are made pixels, which is most
/// of the work. The bands' rows are those of one decode. A progressive file, whose data is all unpacked before any
/// row, is decoded in one piece.
bool ReadInBands(std::span<const std::uint8_t> bytes, Decompression& whole, QImage& image, int eighths, bool grey) {
    const JDIMENSION height = whole->output_height;
    WorkerPool* pool = FrameLoop::CurrentWorkers();
    const int bands =
        whole->progressive_mode || !pool ? 1 : std::clamp(static_cast<int>(height / MinRowsPerBand), 1, pool->Width());
    // Taken once, here: asking the image for its bits from every band would detach it from each.
    const Rows pixels{image.bits(), image.bytesPerLine()};
    if (bands == 1)
        return whole.ReadRows(pixels, 0, height);
    std::atomic<int> failed = 0;
    RunParts(pool, bands, [&](int band) {
        const JDIMENSION from = height * band / bands;
        const JDIMENSION to = height * (band + 1) / bands;
        if (band == 0) {
            failed += whole.ReadRows(pixels, from, to) ? 0 : 1;
            return;
        }
        Decompression own(bytes);
        const bool read = own.ReadHeader() && own.Prepare(eighths, grey) && own->output_height == height &&
                          own.ReadRows(pixels, from, to);
        failed += read ? 0 : 1;
    });
    return failed == 0;
}

} // namespace

std::optional<Texture> TryDecode(std::span<const std::uint8_t> bytes, int maxSize, std::int64_t maxPixels) {
    Decompression jpeg(bytes);
    if (!jpeg.ReadHeader(true))
        return std::nullopt;
    const bool colour = jpeg->jpeg_color_space == JCS_YCbCr || jpeg->jpeg_color_space == JCS_RGB;
    const bool grey = jpeg->jpeg_color_space == JCS_GRAYSCALE;
    if (!(colour && jpeg->num_components == 3) && !(grey && jpeg->num_components == 1))
        return std::nullopt;
    const QSize stored(static_cast<int>(jpeg->image_width), static_cast<int>(jpeg->image_height));
    if (stored.isEmpty() || std::int64_t{stored.width()} * stored.height() > maxPixels)
        return Texture();

    const QColorSpace space = jpeg.Profile();
    const QSize wanted = LimitedTo(stored, maxSize);
    const int eighths = QtEighths(stored, wanted);
    if (!jpeg.Prepare(eighths, grey))
        return std::nullopt;
    // In malloc's memory, the megabytes of a photo decoded on a worker would go back to the top of that thread's arena,
    // which the allocator keeps for the thread and its trim never hands back.
    QImage image = NewImage(static_cast<int>(jpeg->output_width), static_cast<int>(jpeg->output_height),
                            grey ? QImage::Format_Grayscale8 : QImage::Format_RGBX8888);
    if (image.isNull() || !ReadInBands(bytes, jpeg, image, eighths, grey))
        return std::nullopt;
    if (image.size() != wanted)
        image = image.scaled(wanted, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    image.setColorSpace(space);
    ColourSpace::IntoSrgb(image);
    // Grey is widened to a texture's bytes as Qt's would be.
    return FromQImage(Orientation::Upright(std::move(image), ExifTurn(bytes)));
}

} // namespace quorvane::platform::JpegDecoder
