// Points and sizes as text.
#include "core/image/Vec2.h"

#include "core/image/NumberFormat.h"

namespace quorvane {

std::string Vec2::ToString() const {
    return "(" + NumberFormat::Fixed(X, 3) + "," + NumberFormat::Fixed(Y, 3) + ")";
}

std::string Vec2i::ToString() const {
    return "(" + std::to_string(X) + "," + std::to_string(Y) + ")";
}

} // namespace quorvane
