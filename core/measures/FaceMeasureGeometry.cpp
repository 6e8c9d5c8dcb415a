// The context's geometry: the facial midline, rays to the border, and polygons.
#include "core/measures/FaceMeasureContext.h"

#include "core/face/QuorvaneConstants.h"
#include "core/image/MathHelpers.h"
#include "core/image/ShoelaceArea.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quorvane {

using namespace MathHelpers;
using namespace QuorvaneConstants;

// Supplies the lines, rays and polygon pieces with which a face can be divided and its halves
// compared. CalcBisect feeds truncated pupil positions to BisectingLine, whose two end points have
// the form that ClipPolygonToSide takes as its cutting line. Coordinates are top-left pixels with
// y growing downwards, which determines the sign of angles and sides. Nothing here changes the
// context.
std::pair<Vec2, Vec2> FaceMeasureContext::CalcBisect() const {
    if (!HasAllLandmarks()) {
        const float middle = static_cast<float>(Width()) * 0.5f;
        return {{middle, 0}, Vec2(middle, Height() - 1)};
    }
    const Vec2 left = _landmarks[LmLeftPupil];
    const Vec2 right = _landmarks[LmRightPupil];
    return BisectingLine(StyleganWidth, TruncToInt(left.X), TruncToInt(left.Y), TruncToInt(right.X),
                         TruncToInt(right.Y));
}

// For level pupils the slope is huge but finite, and truncation turns its rounding into a whole pixel. The dental
// halves depend on that pixel, so the order and the precision of these operations matter.
std::pair<Vec2, Vec2> FaceMeasureContext::BisectingLine(int imgSize, int x1, int y1, int x2, int y2) {
    using std::numbers::pi;
    const double dx = static_cast<double>(x2) - x1;
    const double dy = static_cast<double>(y2) - y1;
    // Equal columns mean a vertical pupil line, whose bisector is level; the tangent of pi is then
    // practically 0.
    const double slope = std::tan(x1 == x2 ? pi : std::atan2(dy, dx) + pi / 2);
    const double midX = x1 + dx / 2;
    const double midY = y1 + dy / 2;

    const auto endNearColumn = [=](int x) {
        const double y = midY + slope * (x - midX);
        if (y >= 0 && y <= imgSize)
            return Vec2(x, TruncToInt(y));
        const int border = y < 0 ? 0 : imgSize;
        // Solves the line for x at the border it crosses. Pupils at (600, 400) and (400, 400) have
        // the middle (500, 400) and a slope near 5.4e15: at border 0 the result falls just below
        // 500 and truncates to 499, at border 1024 it gives 500.
        return Vec2(TruncToInt(midX + (border - midY) / slope), border);
    };
    return {endNearColumn(0), endNearColumn(imgSize)};
}

float FaceMeasureContext::CalcFaceRotationDeg() const {
    if (!HasAllLandmarks())
        return 0;
    // The subject's left pupil is on the image's right in a frontal view. With it at (600, 420)
    // and the other at (400, 400), the angle is atan2(20, 200), about 5.7 degrees.
    const Vec2 pupilLine = _landmarks[LmLeftPupil] - _landmarks[LmRightPupil];
    return Atan2(pupilLine.Y, pupilLine.X) * Rad2Deg;
}

std::optional<Vec2> FaceMeasureContext::LineToEdge(Vec2 start, float angleDeg) const {
    constexpr float never = std::numeric_limits<float>::max();
    const auto lengthToBorder = [](float from, float step, int size) {
        // A direction that barely moves along an axis never reaches that axis's borders, and
        // skipping it avoids dividing by almost zero.
        if (step > Epsilon)
            return (static_cast<float>(size - 1) - from) / step;
        return step < -Epsilon ? -from / step : never;
    };
    const Vec2 direction(Cos(angleDeg * Deg2Rad), Sin(angleDeg * Deg2Rad));
    const float length = std::min(
        {never, lengthToBorder(start.X, direction.X, Width()), lengthToBorder(start.Y, direction.Y, Height())});
    // Zero or less means that the start is already on or past the border it heads for. From (100,
    // 50) at 0 degrees in an image 1024 wide, the length is 923 and the ray ends at (1023, 50).
    if (length <= 0 || length == never)
        return std::nullopt;
    return start + direction * length;
}

std::vector<Vec2> FaceMeasureContext::ClipPolygonToSide(std::span<const Vec2> polygon, Vec2 p1, Vec2 p2,
                                                        bool imageLeft) {
    // Pointing the line downwards makes left and right independent of the order of p1 and p2. For
    // an exactly level line the order still counts: with p1 on the left, the "left" side is the
    // one below.
    const Vec2 down = p2.Y < p1.Y ? p1 - p2 : p2 - p1;
    const auto side = [=](Vec2 p) {
        const double leftward = down.X * (static_cast<double>(p.Y) - p1.Y) - down.Y * (static_cast<double>(p.X) - p1.X);
        return imageLeft ? leftward : -leftward;
    };

    std::vector<Vec2> part;
    part.reserve(polygon.size() + 1);
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const Vec2 a = polygon[i];
        const Vec2 b = polygon[(i + 1) % polygon.size()];
        const double sideA = side(a);
        const double sideB = side(b);
        if (sideA >= 0)
            part.push_back(a);
        // The signs differ here, so sideA - sideB cannot be 0. Sides of 30 and -10 put the
        // crossing three quarters of the way from a to b.
        if ((sideA >= 0) != (sideB >= 0)) {
            const auto crossing = [=](double from, double to) {
                return static_cast<float>(from + (to - from) * sideA / (sideA - sideB));
            };
            part.emplace_back(crossing(a.X, b.X), crossing(a.Y, b.Y));
        }
    }
    return part;
}

std::pair<std::vector<Vec2>, std::vector<Vec2>> FaceMeasureContext::SplitPolygonByX(std::span<const Vec2> poly,
                                                                                    float midX) {
    std::vector<Vec2> left, right;
    for (std::size_t i = 0; i < poly.size(); ++i) {
        const Vec2 a = poly[i];
        const Vec2 b = poly[(i + 1) % poly.size()];
        (a.X <= midX ? left : right).push_back(a);
        // A vertex exactly on midX counts as left. An edge that changes sides adds its crossing to
        // both parts, so that each closes along the cut: from (0, 0) to (10, 20) with midX 4 it is
        // (4, 8).
        if ((a.X <= midX) != (b.X <= midX)) {
            const Vec2 crossing(midX, a.Y + (midX - a.X) / (b.X - a.X) * (b.Y - a.Y));
            left.push_back(crossing);
            right.push_back(crossing);
        }
    }
    return {std::move(left), std::move(right)};
}

double FaceMeasureContext::PolygonAreaPx(std::span<const Vec2> polygon) {
    return ShoelaceArea(polygon);
}

float FaceMeasureContext::SymmetryRatio(float a, float b) {
    const float larger = Max(a, b);
    // Values 8 and 10 give 0.8 in either order; two zeros count as fully symmetric instead of
    // dividing by zero.
    return larger > 0 ? (a < b ? a : b) / larger : 1;
}

} // namespace quorvane
