// An unturned window onto a photo, each of its pixels the mean of the photo under its footprint, cut a row at a time.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"

#include <cstdint>
#include <vector>

namespace quorvane {

/// The window puts buffer pixel (x, y) at window pixel `scale` * (x, y) + `offset`; it is `side` pixels square. Each
/// window pixel is the mean of the photo over its footprint, at least one photo pixel wide, so a shrunken window does
/// not alias and a magnified one is interpolated; the photo is transparent black outside. Every row is cut alone, the
/// same to the bit on any thread and in any order, so that rows can be shared out however suits the caller.
class AreaCut {
public:
    /// Four values a pixel, alpha too, so that a pixel's channels are read and blended as one vector.
    static constexpr int Channels = 4;

    /// What one thread keeps from row to row, so that its rows allocate nothing.
    struct Scratch {
        std::vector<float> Blended;
        std::vector<const std::uint8_t*> PhotoRows;
    };

    /// `photo` must outlive the cut.
    AreaCut(const FaceImage& photo, float scale, Vec2 offset, int side);

    /// Whether some photo pixel lies under the window; where none does, every row is black.
    [[nodiscard]] bool Reaches() const { return _span > 0; }

    /// Window row `row`, counted from the bottom as the photo's are: its pixels' red, green, blue and alpha side by
    /// side, each byte / 255, into `pixels`, `side` * Channels values. False, with `pixels` left as they are, for a
    /// row that no photo row reaches: it is black.
    bool CutRow(int row, float* pixels, Scratch& scratch) const;

private:
    /// The photo's pixels that each window position averages along an axis: `Taps[i]` of them from `First[i]`, with
    /// the weights from `Weights[i * Stride]`; Stride is the most taps of any position.
    struct Footprints {
        std::vector<int> First;
        std::vector<int> Taps;
        int Stride = 0;
        std::vector<float> Weights;
    };
    static Footprints FootprintsOf(int count, float scale, float offset, int sourceSize);

    const FaceImage& _photo;
    int _side = 0;
    Footprints _rows;
    /// The photo's columns that any window column reads, blended down each window row first.
    int _firstColumn = 0;
    int _span = 0;
    /// Every column's footprint, padded with weights of nought to the widest one's `_taps`, so that every column
    /// sums as many terms and the loop over them holds no branch: adding +0 to a sum of products of weights and
    /// bytes, which is never below +0, leaves its bits as they are. `_columnFirst` counts values of the blended row.
    int _taps = 0;
    std::vector<int> _columnFirst;
    /// The weights of window columns 2i and 2i + 1, tap by tap, each written four times, once for each channel.
    std::vector<float> _pairWeights;
};

} // namespace quorvane
