// The turn that a photo's EXIF data asks for, where Qt's readers do not read it, and the turn itself. For this layer
// only.
#pragma once

#include <QIODevice>
#include <QImage>
#include <QImageIOHandler>

namespace quorvane::platform::Orientation {

/// The turn that the EXIF data of a PNG (its eXIf chunk) or a WebP file (its EXIF chunk) asks for: none for any other
/// file, and where the data gives no orientation of the eight. Reads the chunks' headers and that chunk only, and
/// leaves the device at its start.
[[nodiscard]] QImageIOHandler::Transformations OfPngOrWebp(QIODevice& device);

/// Turns a picture as Qt's readers turn one, mirrored first and then turned a quarter clockwise. One of one or four
/// bytes a pixel is turned into pixel memory of its own, as a decoded photo is kept.
[[nodiscard]] QImage Upright(QImage image, QImageIOHandler::Transformations turn);

} // namespace quorvane::platform::Orientation
