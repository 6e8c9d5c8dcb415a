// The axis-aligned half of ImageUtils: flips, bilinear resizing and clipping.
#include "core/image/ImageUtils.h"

#include "core/image/MathHelpers.h"
#include "core/image/WideVectors.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <utility>

namespace quorvane::ImageUtils {
namespace {

/// A pixel as one word, which lets the compiler work on several pixels at once. All four channels are treated alike,
/// so their order in the word does not matter.
using Packed = std::uint32_t;

inline Packed LerpPacked(Packed a, Packed b, float t) {
    const auto channel = [=](int shift) {
        const auto from = static_cast<float>(static_cast<int>(a >> shift & 0xFF));
        const auto to = static_cast<float>(static_cast<int>(b >> shift & 0xFF));
        return static_cast<Packed>(static_cast<int>(from + (to - from) * t)) << shift;
    };
    return channel(0) | channel(8) | channel(16) | channel(24);
}

// The two blends of a bilinear resize, as loops over plain arrays: eight pixels at a time where the processor has AVX2,
// each lane rounded as one pixel alone is.

/// Blends two rows by one weight into `out`, which may be any pixels of four bytes.
QUORVANE_WIDE_VECTORS void LerpRows(const Packed* first, const Packed* second, float t, void* out, std::size_t count) {
    auto* bytes = static_cast<unsigned char*>(out);
    for (std::size_t i = 0; i < count; ++i) {
        const Packed pixel = LerpPacked(first[i], second[i], t);
        std::memcpy(bytes + i * sizeof pixel, &pixel, sizeof pixel);
    }
}

/// Blends pairs of pixels, each by its own weight.
QUORVANE_WIDE_VECTORS void LerpPairs(const Packed* left, const Packed* right, const float* weights, Packed* out,
                                     std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        out[i] = LerpPacked(left[i], right[i], weights[i]);
}

/// The positions [Begin, End) of a window that fall on a source.
struct Overlap {
    int Begin = 0;
    int End = 0;

    Overlap(std::int64_t windowStart, int windowSize, int sourceSize)
        : Begin(static_cast<int>(std::clamp<std::int64_t>(-windowStart, 0, windowSize))),
          End(static_cast<int>(std::clamp<std::int64_t>(sourceSize - windowStart, Begin, windowSize))) {}

    int Size() const { return End - Begin; }
};

/// Produces a run of columns of a resized image, row by row. The two source rows used last stay resized
/// horizontally, as the next row mostly needs one or both of them again.
class RowResizer {
public:
    RowResizer(PaddedImage src, Rect region, int dstWidth, int firstColumn, int columnCount)
        : _src(std::move(src)), _paddedRow(_src.Width(), _src.BarColor), _left(columnCount), _right(columnCount) {
        for (int i = 0; i < columnCount; ++i) {
            const BilinearTap tap = ResizeTap(firstColumn + i, dstWidth, region.X, region.Width, _src.Width());
            _columns.emplace_back(tap.First, tap.Second);
            _weights.push_back(tap.Weight);
        }
        _first.Pixels.resize(columnCount);
        _second.Pixels.resize(columnCount);
    }

    void Resize(BilinearTap rows, std::span<Rgba32> out) {
        if (rows.First == _second.Row)
            std::swap(_first, _second);
        Load(_first, rows.First);
        Load(_second, rows.Second);

        LerpRows(_first.Pixels.data(), _second.Pixels.data(), rows.Weight, out.data(), out.size());
    }

private:
    struct ResizedRow {
        int Row = -1;
        std::vector<Packed> Pixels;
    };

    std::span<const Rgba32> SourceRow(int row) {
        if (_src.Width() == _src.Image.Width())
            return _src.Image.Row(row);
        std::ranges::copy(_src.Image.Row(row), _paddedRow.begin() + _src.LeftBar);
        return _paddedRow;
    }

    void Load(ResizedRow& resized, int row) {
        if (std::exchange(resized.Row, row) == row)
            return;
        // Gathering in a loop of its own leaves the arithmetic a loop over plain arrays, which vectorises.
        const std::span<const Rgba32> source = SourceRow(row);
        for (std::size_t i = 0; i < _columns.size(); ++i) {
            _left[i] = std::bit_cast<Packed>(source[_columns[i].first]);
            _right[i] = std::bit_cast<Packed>(source[_columns[i].second]);
        }
        LerpPairs(_left.data(), _right.data(), _weights.data(), resized.Pixels.data(), _weights.size());
    }

    PaddedImage _src;
    std::vector<Rgba32> _paddedRow;
    std::vector<std::pair<int, int>> _columns;
    std::vector<float> _weights;
    std::vector<Packed> _left, _right;
    ResizedRow _first, _second;
};

/// Bands of fewer than 32 rows are too small to be worth a thread's start.
constexpr Banding ResizeBands{.MinRows = 32, .PerThread = 4};

} // namespace

void FlipHorizontal(FaceImage& image) {
    for (int y = 0; y < image.Height(); ++y)
        std::ranges::reverse(image.Row(y));
}

FaceImage FlipVertical(const FaceImage& src) {
    FaceImage dst = FaceImage::Uninitialized(src.Width(), src.Height());
    for (int y = 0; y < dst.Height(); ++y)
        std::ranges::copy(src.RowFromTop(y), dst.Row(y).begin());
    return dst;
}

BilinearTap ResizeTap(int index, int dstSize, int regionStart, int regionSize, int srcSize) {
    const float step = static_cast<float>(regionSize) / static_cast<float>(dstSize);
    const auto start = static_cast<float>(regionStart);
    const float position = MathHelpers::Clamp(step * (static_cast<float>(index) + 0.5f) + start - 0.5f, start,
                                              static_cast<float>(regionStart + regionSize - 1));
    const int first = MathHelpers::TruncToInt(position);
    return {first, first + 1 < srcSize ? first + 1 : first, position - static_cast<float>(first)};
}

Rgba32 LerpColor(Rgba32 a, Rgba32 b, float t) {
    return std::bit_cast<Rgba32>(LerpPacked(std::bit_cast<Packed>(a), std::bit_cast<Packed>(b), t));
}

FaceImage ResizeBilinear(const FaceImage& src, Vec2i dstSize) {
    return ResizeBilinear(src, {0, 0, src.Width(), src.Height()}, dstSize);
}

FaceImage ResizeBilinear(const FaceImage& src, Rect region, Vec2i dstSize) {
    FaceImage dst = FaceImage::Uninitialized(dstSize.X, dstSize.Y);
    RowResizer resizer({src}, region, dst.Width(), 0, dst.Width());
    for (int y = 0; y < dst.Height(); ++y)
        resizer.Resize(ResizeTap(y, dst.Height(), region.Y, region.Height, src.Height()), dst.Row(y));
    return dst;
}

FaceImage ResizeAndClip(const PaddedImage& src, Vec2i scaledSize, Rect topLeftWindow, Rgba32 background,
                        Parallel* parallel) {
    const auto [windowX, windowY, width, height] = topLeftWindow;
    const Overlap columns(windowX, width, scaledSize.X);
    const Overlap rows(windowY, height, scaledSize.Y);
    if (!src.Image.IsValid() || columns.Size() == 0)
        return FaceImage::Filled(width, height, background);

    FaceImage dst = FaceImage::Uninitialized(width, height);
    const int topRow = src.Height() - 1;
    // Named apart from the binding, which a lambda of C++20 may capture but not every tool reads so.
    const int left = windowX;
    const int top = windowY;
    // Each band resizes with a RowResizer of its own: which rows it keeps resized changes the time, never a pixel.
    const auto resizeBand = [&](int from, int to) {
        RowResizer resizer(src, {0, 0, src.Width(), src.Height()}, scaledSize.X, left + columns.Begin, columns.Size());
        for (int y = from; y < to; ++y) {
            const std::span<Rgba32> out = dst.RowFromTop(y);
            if (y < rows.Begin || y >= rows.End) {
                std::ranges::fill(out, background);
                continue;
            }
            const BilinearTap fromTop = ResizeTap(top + y, scaledSize.Y, 0, src.Height(), src.Height());
            std::ranges::fill(out.first(columns.Begin), background);
            resizer.Resize({topRow - fromTop.First, topRow - fromTop.Second, fromTop.Weight},
                           out.subspan(columns.Begin, columns.Size()));
            std::ranges::fill(out.subspan(columns.End), background);
        }
    };
    ParallelFor(parallel, height, resizeBand, ResizeBands);
    return dst;
}

Clipped SafeClip(const FaceImage& src, Rect rect, Rgba32 background) {
    FaceImage dst = FaceImage::Filled(rect.Width, rect.Height, background);
    const Overlap columns(rect.X, dst.Width(), src.Width());
    const Overlap rows(rect.Y, dst.Height(), src.Height());
    for (int y = rows.Begin; y < rows.End && columns.Size() > 0; ++y)
        std::ranges::copy(src.Row(rect.Y + y).subspan(rect.X + columns.Begin, columns.Size()),
                          dst.Row(y).begin() + columns.Begin);
    return {std::move(dst), {std::max(-rect.X, 0), std::max(-rect.Y, 0)}};
}

std::vector<Vec2> ScaleCropPoints(std::span<const Vec2> points, Vec2i cropOrigin, float scale) {
    std::vector<Vec2> moved;
    moved.reserve(points.size());
    for (const Vec2 point : points) {
        const Vec2 exact = point * scale - Vec2(cropOrigin.X, cropOrigin.Y);
        moved.emplace_back(MathHelpers::TruncToInt(exact.X), MathHelpers::TruncToInt(exact.Y));
    }
    return moved;
}

} // namespace quorvane::ImageUtils
