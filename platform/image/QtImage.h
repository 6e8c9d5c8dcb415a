// Textures to and from Qt's top-down images. For this layer and its tests only.
#pragma once

#include "platform/image/PixelMemory.h"
#include "platform/image/Texture.h"

#include <QImage>

namespace quorvane::platform {

/// The texture's own memory seen as an image: upside down, and valid only while the texture lives.
QImage UpsideDownView(const Texture& texture);

QImage ToQImage(const Texture& texture);

/// A null image gives no texture.
Texture FromQImage(QImage image, PixelLife life = PixelLife::Picture);

} // namespace quorvane::platform
