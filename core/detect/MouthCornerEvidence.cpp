// Lays each mouth corner's surroundings onto the other's mirror image, and moves the corners by the shift between them.
#include "core/detect/MouthCornerEvidence.h"

#include "core/image/LandmarkLayout.h"

#include <algorithm>
#include <cmath>

namespace quorvane::MouthCornerEvidence {

namespace {

using namespace LandmarkLayout;

// Lengths are taken in shares of the pupils' distance, counted as millimetres of an average face; they only scale
// the comparison with the face.
constexpr float PupilDistanceMm = 63;
// The surroundings are sampled on a grid this fine, each sample about the mean of the photo over its cell, and weighed
// by a bell of this width about the corner: wide enough to hold the lip line and the fold beside the corner, narrow
// enough to move with the corner alone.
constexpr float SpacingMm = 0.5f;
constexpr float SigmaMm = 2.0f;
constexpr float ReachSigmas = 2.5f;
constexpr int MostSteps = 16;
// How strongly a sideways shift is held back towards none, in shares of how sharply the height is determined.
constexpr double SidewaysStiffness = 0.1;
// The comparison is made this many times over, each from where the one before settled: each held stiffly sideways,
// so that none slides along the lip line in one jump, while together they let the corners follow the photo across as
// well, where the network set a pulled corner too far in or out.
constexpr int Passes = 4;
// The comparison has settled when a step moves it by less than this.
constexpr float SettledMm = 0.005f;
// A shift larger than this is not the corners' but a comparison that has lost its way.
constexpr float MostShiftMm = 4.0f;

/// The photo's brightness over a rectangle of it, in floats, each the mean of a square of (2 `blur` + 1) pixels about
/// its own, read once: the comparison samples it many times over. Outside the photo its edge continues.
class LumaPlane {
public:
    /// Pixels `left`..`left + width - 1` and `top`..`top + height - 1`, in top-left pixels.
    LumaPlane(const FaceImage& photo, int left, int top, int width, int height, int blur)
        : _left(left), _top(top), _width(width), _height(height), _values(static_cast<std::size_t>(width) * height) {
        // Across each row first, then down each column.
        const int wide = width + 2 * blur;
        std::vector<float> rows(static_cast<std::size_t>(wide) * height);
        for (int y = 0; y < height; ++y) {
            const auto row = photo.RowFromTop(std::clamp(top + y, 0, photo.Height() - 1));
            std::vector<float> luma(static_cast<std::size_t>(wide) + 2 * blur);
            for (int x = 0; x < wide + 2 * blur; ++x) {
                const Rgba32 pixel = row[std::clamp(left - 2 * blur + x, 0, photo.Width() - 1)];
                luma[x] = 0.299f * pixel.R + 0.587f * pixel.G + 0.114f * pixel.B;
            }
            for (int x = 0; x < wide; ++x) {
                float sum = 0;
                for (int k = 0; k <= 2 * blur; ++k)
                    sum += luma[x + k];
                rows[static_cast<std::size_t>(y) * wide + x] = sum / static_cast<float>(2 * blur + 1);
            }
        }
        // Rows beyond the rectangle repeat its edge rows, as the photo's edge continues; a blur reaches only a few.
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                float sum = 0;
                for (int k = -blur; k <= blur; ++k)
                    sum += rows[static_cast<std::size_t>(std::clamp(y + k, 0, height - 1)) * wide + x + blur];
                _values[static_cast<std::size_t>(y) * width + x] = sum / static_cast<float>(2 * blur + 1);
            }
        }
    }

    /// Interpolated between pixel centres, which lie at whole top-left coordinates. Points beyond the rectangle take
    /// its edge.
    float Sample(Vec2 topLeft) const {
        const float left = std::floor(topLeft.X);
        const float top = std::floor(topLeft.Y);
        const float across = topLeft.X - left;
        const float down = topLeft.Y - top;
        const int x = static_cast<int>(left) - _left;
        const int y = static_cast<int>(top) - _top;
        const float upper = At(x, y) + across * (At(x + 1, y) - At(x, y));
        const float lower = At(x, y + 1) + across * (At(x + 1, y + 1) - At(x, y + 1));
        return upper + down * (lower - upper);
    }

private:
    float At(int x, int y) const {
        return _values[static_cast<std::size_t>(std::clamp(y, 0, _height - 1)) * _width +
                       static_cast<std::size_t>(std::clamp(x, 0, _width - 1))];
    }

    int _left, _top, _width, _height;
    std::vector<float> _values;
};

/// A square grid of samples about a point, along two axes of the photo; `Reach` samples on each side of the middle
/// are compared, and one more on each side gives their slopes.
class Patch {
public:
    explicit Patch(int reach) : _side(2 * reach + 3), _values(static_cast<std::size_t>(_side) * _side) {}

    float& At(int i, int j) { return _values[Index(i, j)]; }
    float At(int i, int j) const { return _values[Index(i, j)]; }

    /// Makes the compared samples' weighted mean 0 and their weighted spread 1, so that one side of the face lit more
    /// brightly than the other still matches it. False when the patch is flat.
    bool Normalise(const Patch& weights, int reach) {
        double sum = 0, squares = 0, total = 0;
        for (int j = -reach; j <= reach; ++j) {
            for (int i = -reach; i <= reach; ++i) {
                const double weight = weights.At(i, j);
                sum += weight * At(i, j);
                squares += weight * At(i, j) * At(i, j);
                total += weight;
            }
        }
        const double mean = sum / total;
        const double spread = std::sqrt(std::max(squares / total - mean * mean, 0.0));
        if (!(spread > 1e-3))
            return false;
        for (float& value : _values)
            value = static_cast<float>((value - mean) / spread);
        return true;
    }

private:
    std::size_t Index(int i, int j) const {
        const int middle = _side / 2;
        return static_cast<std::size_t>(j + middle) * _side + static_cast<std::size_t>(i + middle);
    }

    int _side;
    std::vector<float> _values;
};

struct Grid {
    int Reach = 0;
    /// Photo pixels between samples.
    float Spacing = 0;
};

/// The samples about `centre` at `across` and `down` (unit vectors) times the spacing.
Patch Cut(const LumaPlane& plane, Vec2 centre, Vec2 across, Vec2 down, const Grid& grid) {
    Patch patch(grid.Reach);
    const int edge = grid.Reach + 1;
    for (int j = -edge; j <= edge; ++j) {
        for (int i = -edge; i <= edge; ++i)
            patch.At(i, j) =
                plane.Sample(centre + (across * static_cast<float>(i) + down * static_cast<float>(j)) * grid.Spacing);
    }
    return patch;
}

} // namespace

Shift Measure(const FaceImage& photo, std::span<const Vec2> landmarks) {
    if (!photo.IsValid() || landmarks.size() < static_cast<std::size_t>(Count))
        return {};
    // The face's own axes: across from its right pupil to its left, and down. The right corner's surroundings are
    // read along them, the left corner's along their mirror image, so that both read from the midline outward.
    const Vec2 pupils = landmarks[LeftPupil] - landmarks[RightPupil];
    const float pixelsPerMm = pupils.Magnitude() / PupilDistanceMm;
    if (!(pixelsPerMm > 0) || !std::isfinite(pixelsPerMm))
        return {};
    const Vec2 across = pupils.Normalized();
    const Vec2 down(-across.Y, across.X);
    const Vec2 right = landmarks[RightMouthCorner];
    const Vec2 left = landmarks[LeftMouthCorner];
    const auto inPhoto = [&](Vec2 point) {
        return point.X >= 0 && point.Y >= 0 && point.X <= static_cast<float>(photo.Width() - 1) &&
               point.Y <= static_cast<float>(photo.Height() - 1);
    };
    if (!inPhoto(right) || !inPhoto(left) || !inPhoto(landmarks[RightPupil]) || !inPhoto(landmarks[LeftPupil]))
        return {};

    Grid grid;
    grid.Spacing = SpacingMm * pixelsPerMm;
    grid.Reach = static_cast<int>(std::ceil(ReachSigmas * SigmaMm / SpacingMm));
    // Each sample stands for the mean of the photo over about its cell, so that it does not alias.
    const int blur = static_cast<int>(grid.Spacing / 2);

    // The brightness about both corners, as far as a patch may reach once shifted.
    const float margin = std::sqrt(2.0f) * static_cast<float>(grid.Reach + 2) * grid.Spacing +
                         MostShiftMm * pixelsPerMm + static_cast<float>(blur) + 2;
    const auto plane = [&](Vec2 corner) {
        const int side = static_cast<int>(std::ceil(2 * margin)) + 2;
        return LumaPlane(photo, static_cast<int>(std::floor(corner.X - margin)),
                         static_cast<int>(std::floor(corner.Y - margin)), side, side, blur);
    };
    const LumaPlane leftPlane = plane(left), rightPlane = plane(right);

    Patch weights(grid.Reach);
    const float sigmaSamples = SigmaMm / SpacingMm;
    for (int j = -grid.Reach - 1; j <= grid.Reach + 1; ++j)
        for (int i = -grid.Reach - 1; i <= grid.Reach + 1; ++i)
            weights.At(i, j) = std::exp(-static_cast<float>(i * i + j * j) / (2 * sigmaSamples * sigmaSamples));

    // Both sides move by half the shift, in opposite directions, so that swapping them (mirroring the photo) gives
    // exactly the opposite shift. Gauss-Newton steps on the squared difference. The corners are also let slide
    // sideways, for the network may have placed one further in than the other, but only stiffly: along the lip line
    // the two sides look alike for some way, and a free sideways search slides along it. Each pass holds the sideways
    // shift towards where the pass before settled; the photo is read once for them all.
    float shiftAcross = 0, shiftDown = 0, heldAcross = 0;
    Shift settled;
    for (int pass = 0, step = 0; step < MostSteps; ++step) {
        Patch leftPatch =
            Cut(leftPlane, left - across * (shiftAcross / 2) + down * (shiftDown / 2), -across, down, grid);
        Patch rightPatch =
            Cut(rightPlane, right - across * (shiftAcross / 2) - down * (shiftDown / 2), across, down, grid);
        if (!leftPatch.Normalise(weights, grid.Reach) || !rightPatch.Normalise(weights, grid.Reach))
            return settled;

        double aa = 0, ad = 0, dd = 0, ra = 0, rd = 0;
        for (int j = -grid.Reach; j <= grid.Reach; ++j) {
            for (int i = -grid.Reach; i <= grid.Reach; ++i) {
                const double weight = weights.At(i, j);
                // Slopes per photo pixel of a shift: each side moves by half of it.
                const double slopeAcross = (leftPatch.At(i + 1, j) - leftPatch.At(i - 1, j) + rightPatch.At(i + 1, j) -
                                            rightPatch.At(i - 1, j)) /
                                           (4 * grid.Spacing);
                const double slopeDown = (leftPatch.At(i, j + 1) - leftPatch.At(i, j - 1) + rightPatch.At(i, j + 1) -
                                          rightPatch.At(i, j - 1)) /
                                         (4 * grid.Spacing);
                const double difference = leftPatch.At(i, j) - rightPatch.At(i, j);
                aa += weight * slopeAcross * slopeAcross;
                ad += weight * slopeAcross * slopeDown;
                dd += weight * slopeDown * slopeDown;
                ra += weight * slopeAcross * difference;
                rd += weight * slopeDown * difference;
            }
        }
        aa += SidewaysStiffness * dd;
        ra += SidewaysStiffness * dd * (shiftAcross - heldAcross);
        const double determinant = aa * dd - ad * ad;
        if (!(determinant > 0))
            return settled;
        const auto stepAcross = static_cast<float>(-(dd * ra - ad * rd) / determinant);
        const auto stepDown = static_cast<float>(-(aa * rd - ad * ra) / determinant);
        shiftAcross += stepAcross;
        shiftDown += stepDown;
        if (!(std::abs(shiftAcross) < MostShiftMm * pixelsPerMm) || !(std::abs(shiftDown) < MostShiftMm * pixelsPerMm))
            return settled;
        if (std::hypot(stepAcross, stepDown) < SettledMm * pixelsPerMm) {
            settled = {shiftAcross, shiftDown, true};
            if (++pass == Passes)
                return settled;
            heldAcross = shiftAcross;
            step = -1;
        }
    }
    return settled;
}

std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks) {
    const Shift shift = Measure(photo, landmarks);
    if (!shift.Found)
        return landmarks;
    const Vec2 pupils = (landmarks[LeftPupil] - landmarks[RightPupil]).Normalized();
    const Vec2 halfAcross = pupils * (shift.Across / 2);
    const Vec2 halfDown = Vec2(-pupils.Y, pupils.X) * (shift.Down / 2);
    for (const int corner : {RightMouthCorner, RightInnerMouthCorner})
        landmarks[corner] = landmarks[corner] - halfAcross - halfDown;
    for (const int corner : {LeftMouthCorner, LeftInnerMouthCorner})
        landmarks[corner] = landmarks[corner] - halfAcross + halfDown;
    return landmarks;
}

} // namespace quorvane::MouthCornerEvidence
