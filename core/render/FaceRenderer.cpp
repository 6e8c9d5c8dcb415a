// The shapes of the renderer: lines, discs, rectangles and polygons.
#include "core/render/FaceRenderer.h"

#include "core/image/MathHelpers.h"
#include "core/image/ShoelaceArea.h"
#include "core/render/WalkLine.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace quorvane::FaceRenderer {
namespace {

using namespace MathHelpers;

// Draws shapes into the image's own pixels and copies blocks of pixels out. Lines, arrows and
// rectangle outlines all end in DrawLine, which stamps a disc at each point that WalkLine visits.
// Filled rectangles and polygons go row by row through BlendRun, the one place where the alpha
// argument takes effect. Coordinates may lie outside the image, as rows and columns are limited to
// it before pixels are touched.
constexpr float ArrowHeadLength = 15;

int ClampToColumn(const FaceImage& image, int x) {
    // The image needs at least one column, since std::clamp requires a lower bound no greater than
    // the upper. The public functions check IsValid before they get here.
    return std::clamp(x, 0, image.Width() - 1);
}

int ClampToRow(const FaceImage& image, int y) {
    return std::clamp(y, 0, image.Height() - 1);
}

/// Blends the columns from `left` to `right`, both included and clamped to the image.
void BlendRun(FaceImage& image, int y, int left, int right, Rgba32 color, float alpha) {
    const int first = ClampToColumn(image, left);
    // A right end before the left gives an empty run: columns 8 to 3 count -4, raised to 0.
    const std::span<Rgba32> run = image.Row(y).subspan(first, Max(ClampToColumn(image, right) - first + 1, 0));
    if (alpha == 1) {
        std::ranges::fill(run, Rgba32(color.R, color.G, color.B, 255));
        return;
    }
    const auto blend = [alpha](float over, float under) {
        // With alpha 0.25, 200 over 100 gives 50 + 75 = 125. Alpha has to lie between 0 and 1 for
        // the mix to fit a byte.
        return static_cast<std::uint8_t>(TruncToInt(over * alpha + (1 - alpha) * under));
    };
    for (Rgba32& pixel : run)
        pixel = {blend(color.R, pixel.R), blend(color.G, pixel.G), blend(color.B, pixel.B), 255};
}

/// The columns at which the outline crosses a row. An edge leaves out its upper end, so that a vertex counts once.
void FindCrossings(std::span<const Vec2i> contour, int y, std::vector<int>& crossings) {
    crossings.clear();
    for (std::size_t k = 0; k < contour.size(); ++k) {
        const Vec2i a = contour[k];
        const Vec2i b = contour[(k + 1) % contour.size()];
        // Skips edges that do not pass this row, among them horizontal ones, whose height of 0
        // would be a divisor below. The edge from (0, 0) to (4, 10) crosses row 5 at column 2 and
        // is left out at row 10.
        if ((y >= a.Y) == (y >= b.Y))
            continue;
        // Subtracts in 64 bits, because the difference of two distant int coordinates can
        // overflow.
        const auto delta = [](std::int64_t from, std::int64_t to) { return static_cast<float>(to - from); };
        crossings.push_back(RoundToInt(delta(a.Y, y) / delta(a.Y, b.Y) * delta(a.X, b.X) + static_cast<float>(a.X)));
    }
    std::ranges::sort(crossings);
}

void FillPolygon(FaceImage& image, std::span<const Vec2i> contour, Rgba32 color, float alpha) {
    // Needs at least one point to dereference; MeasurePolygon lets only three or more through.
    const auto [lowest, highest] = std::ranges::minmax_element(contour, {}, &Vec2i::Y);
    std::vector<int> crossings;
    for (int y = ClampToRow(image, lowest->Y); y <= ClampToRow(image, highest->Y); ++y) {
        FindCrossings(contour, y, crossings);
        // A closed outline crosses a row an even number of times, so the sorted crossings pair up
        // as entry and exit. An area that the outline encloses twice stays unfilled.
        for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
            BlendRun(image, y, crossings[i], crossings[i + 1], color, alpha);
    }
}

} // namespace

void DrawCircle(FaceImage& image, Vec2i center, Rgba32 color, int radius) {
    if (!image.IsValid())
        return;
    // Widened so that neither the squares nor the centre plus radius overflow an int. Radius 0
    // paints the centre pixel alone.
    const std::int64_t cx = center.X, cy = center.Y, r = radius;
    const std::int64_t right = std::min<std::int64_t>(cx + r, image.Width() - 1);
    const std::int64_t top = std::min<std::int64_t>(cy + r, image.Height() - 1);
    for (std::int64_t y = std::max<std::int64_t>(cy - r, 0); y <= top; ++y) {
        const std::span<Rgba32> row = image.Row(static_cast<int>(y));
        for (std::int64_t x = std::max<std::int64_t>(cx - r, 0); x <= right; ++x)
            if ((x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r)
                row[x] = color;
    }
}

void DrawLine(FaceImage& image, Vec2i from, Vec2i to, Rgba32 color, int thickness) {
    // A disc spans 2 * radius + 1 pixels, so an even thickness draws like the odd one below it: 4
    // gives radius 1, 3 pixels wide.
    const int radius = (Max(thickness, 1) - 1) / 2;
    WalkLine(from, to, {image.Width(), image.Height()}, radius, [&](int x, int y) {
        DrawCircle(image, {x, y}, color, radius);
    });
}

void DrawArrowHead(FaceImage& image, Vec2i tip, Vec2i tail, Rgba32 color, float length, int thickness) {
    const float angle = Atan2(static_cast<float>(tip.Y - tail.Y), static_cast<float>(tip.X - tail.X));
    const float c = Cos(angle);
    const float s = Sin(angle);
    for (const float side : {length * 0.5f, -length * 0.5f}) {
        // Goes back by the length and sideways by half of it. For an arrow pointing along +x with
        // its tip at (100, 50) and length 20, the two strokes end at (80, 60) and (80, 40).
        const Vec2i end(tip.X + RoundToInt(-length * c - side * s), tip.Y + RoundToInt(side * c - length * s));
        DrawLine(image, tip, end, color, thickness);
    }
}

void DrawArrow(FaceImage& image, Vec2i from, Vec2i to, Rgba32 color, int thickness, bool arrowAtStart,
               bool arrowAtEnd) {
    DrawLine(image, from, to, color, thickness);
    if (arrowAtStart)
        DrawArrowHead(image, from, to, color, ArrowHeadLength, thickness);
    if (arrowAtEnd)
        DrawArrowHead(image, to, from, color, ArrowHeadLength, thickness);
}

void DrawRect(FaceImage& image, Vec2i bottomLeft, Vec2i topRight, Rgba32 color, int thickness, bool filled,
              float alpha) {
    if (!image.IsValid())
        return;
    if (filled) {
        for (int y = ClampToRow(image, bottomLeft.Y); y <= ClampToRow(image, topRight.Y); ++y)
            BlendRun(image, y, bottomLeft.X, topRight.X, color, alpha);
        return;
    }
    // Listed around the perimeter, so that joining each corner to the next draws sides and not
    // diagonals.
    const Vec2i corners[] = {bottomLeft, {topRight.X, bottomLeft.Y}, topRight, {bottomLeft.X, topRight.Y}};
    for (int i = 0; i < 4; ++i)
        DrawLine(image, corners[i], corners[(i + 1) % 4], color, thickness);
}

float MeasurePolygon(FaceImage& image, std::span<const Vec2i> contour, bool render, Rgba32 color, float alpha) {
    if (contour.size() < 3)
        return 0;
    if (render && image.IsValid())
        FillPolygon(image, contour, color, alpha);
    // Measured from the contour, not from painted pixels, so parts beyond the image count and
    // rendering does not change it.
    return static_cast<float>(ShoelaceArea(contour));
}

std::vector<Rgba32> SampleRectangle(const FaceImage& image, int left, int bottom, int right, int top) {
    if (!image.IsValid())
        return {};
    // The limit is the width itself, since the right and top ends are excluded. In an image 100
    // wide, columns 90 to 120 give 10 pixels a row; reversed ends give none.
    left = std::clamp(left, 0, image.Width());
    bottom = std::clamp(bottom, 0, image.Height());
    const int width = std::clamp(right, left, image.Width()) - left;
    const int height = std::clamp(top, bottom, image.Height()) - bottom;

    std::vector<Rgba32> pixels;
    pixels.reserve(static_cast<std::size_t>(width) * height);
    for (int y = bottom; y < bottom + height; ++y) {
        const std::span<const Rgba32> run = image.Row(y).subspan(left, width);
        pixels.insert(pixels.end(), run.begin(), run.end());
    }
    return pixels;
}

std::vector<Rgba32> ExtractHorizRow(const FaceImage& image, int y, int x1, int x2) {
    if (!image.IsValid())
        return {};
    // A row outside the image reads the nearest edge row, where SampleRectangle alone would return
    // nothing.
    const int row = ClampToRow(image, y);
    return SampleRectangle(image, x1, row, x2 < 0 ? image.Width() : x2, row + 1);
}

} // namespace quorvane::FaceRenderer
