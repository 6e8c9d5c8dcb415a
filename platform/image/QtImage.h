// Textures to and from Qt's top-down images. For this layer and its tests only.
#pragma once

#include "platform/image/PixelMemory.h"
#include "platform/image/Texture.h"

#include <QImage>

namespace quorvane::platform {

/// The texture's own memory seen as an image: upside down, and valid only while the texture lives.
QImage UpsideDownView(const Texture& texture);

QImage ToQImage(const Texture& texture);

/// An image that its maker is about to fill, laid out as Qt lays out its own, on pixel memory of its own as a texture
/// is: in malloc's memory, a photo's megabytes made on a worker would go back to the top of that thread's arena, which
/// the allocator keeps for the thread and its trim never hands back. Of a format of one or four bytes a pixel; null
/// where there is no memory for it.
QImage NewImage(int width, int height, QImage::Format format);

/// Widens grey to a texture's bytes as it copies, as Qt would. A null image gives no texture.
Texture FromQImage(QImage image, PixelLife life = PixelLife::Picture);

} // namespace quorvane::platform
