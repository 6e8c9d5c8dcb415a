// Which cells of a scrolled grid lie in view or near it: the ones whose pictures are worth holding.
#pragma once

#include "platform/ui/Node.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

/// Cells `Begin` up to `End` (excluded), counted row by row from the top-left.
struct CellRange {
    int Begin = 0;
    int End = 0;

    [[nodiscard]] bool Contains(int cell) const { return cell >= Begin && cell < End; }
    friend bool operator==(const CellRange&, const CellRange&) = default;
};

/// The cells of a grid of `count` within `marginRows` rows of those in view, when the grid's top is `offset` canvas
/// units above that of a viewport `viewHeight` tall.
[[nodiscard]] inline CellRange CellsNear(const ui::GridLayout& grid, int count, float offset, float viewHeight,
                                         int marginRows) {
    const float rowPitch = grid.CellSize + grid.Spacing;
    if (count <= 0 || rowPitch <= 0 || grid.Columns <= 0)
        return {};
    const float top = offset - grid.Padding.Top;
    const int firstRow = static_cast<int>(std::floor(top / rowPitch)) - marginRows;
    const int endRow = static_cast<int>(std::floor((top + viewHeight) / rowPitch)) + 1 + marginRows;
    const auto cellOf = [&](int row) { return std::clamp(row * grid.Columns, 0, count); };
    return {cellOf(firstRow), cellOf(endRow)};
}

} // namespace quorvane
