#include "core/detect/Brightness.h"

#include <cmath>

namespace quorvane {

Brightness::Brightness(const FaceImage& photo, Vec2 centre, Vec2 reach, int blur)
    : _left(static_cast<int>(std::floor(centre.X - reach.X))), _top(static_cast<int>(std::floor(centre.Y - reach.Y))),
      _width(static_cast<int>(std::ceil(2 * reach.X)) + 2), _height(static_cast<int>(std::ceil(2 * reach.Y)) + 2),
      _values(static_cast<std::size_t>(_width) * _height) {
    // Sums of the brightness over every rectangle from the plane's top left, with the blur's margin about it.
    const int wide = _width + 2 * blur, high = _height + 2 * blur;
    std::vector<double> sums(static_cast<std::size_t>(wide + 1) * (high + 1));
    const auto at = [&](int x, int y) -> double& { return sums[static_cast<std::size_t>(y) * (wide + 1) + x]; };
    for (int y = 0; y < high; ++y) {
        const auto row = photo.RowFromTop(std::clamp(_top - blur + y, 0, photo.Height() - 1));
        double along = 0;
        for (int x = 0; x < wide; ++x) {
            const Rgba32 pixel = row[static_cast<std::size_t>(std::clamp(_left - blur + x, 0, photo.Width() - 1))];
            along += 0.299 * pixel.R + 0.587 * pixel.G + 0.114 * pixel.B;
            at(x + 1, y + 1) = at(x + 1, y) + along;
        }
    }
    const int square = 2 * blur + 1;
    const double share = 1.0 / (square * square);
    for (int y = 0; y < _height; ++y) {
        for (int x = 0; x < _width; ++x) {
            const double sum = at(x + square, y + square) - at(x, y + square) - at(x + square, y) + at(x, y);
            _values[static_cast<std::size_t>(y) * _width + x] = static_cast<float>(sum * share);
        }
    }
}

float Brightness::Sample(Vec2 point) const {
    const float column = point.X - static_cast<float>(_left);
    const float row = point.Y - static_cast<float>(_top);
    const float left = std::floor(column), top = std::floor(row);
    const float across = column - left, down = row - top;
    const int x = static_cast<int>(left), y = static_cast<int>(top);
    const float upper = At(x, y) + across * (At(x + 1, y) - At(x, y));
    const float lower = At(x, y + 1) + across * (At(x + 1, y + 1) - At(x, y + 1));
    return upper + down * (lower - upper);
}

} // namespace quorvane
