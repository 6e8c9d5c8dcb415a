// The toolkit's colours and fonts as Qt wants them. For this layer only.
#pragma once

#include "platform/ui/Placement.h"

#include <QColor>
#include <QFont>

namespace quorvane::ui {

inline QColor ToQColor(Color color) {
    return QColor::fromRgbF(color.R, color.G, color.B, color.A);
}

/// The built-in fonts. Their size is in canvas units and they are not hinted, so a text breaks into the same lines at
/// every scale.
QFont TextFont(int size, bool bold);
QFont IconFont(int size);

} // namespace quorvane::ui
