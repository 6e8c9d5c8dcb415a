// The size a photo is read at. For this layer only.
#pragma once

#include <QSize>

#include <algorithm>

namespace quorvane::platform {

/// Scaled down, keeping its shape, so that no side exceeds `maxSize`.
inline QSize LimitedTo(QSize size, int maxSize) {
    if (std::max(size.width(), size.height()) <= maxSize)
        return size;
    return size.scaled(maxSize, maxSize, Qt::KeepAspectRatio).expandedTo({1, 1});
}

} // namespace quorvane::platform
