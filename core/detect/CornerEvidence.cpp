// Lays each corner's surroundings onto its twin's mirror image, and moves the twins by the shift between them.
#include "core/detect/CornerEvidence.h"

#include "core/image/LandmarkLayout.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace quorvane::CornerEvidence {

namespace {

using namespace LandmarkLayout;

// Lengths are taken in shares of the pupils' distance, counted as millimetres of an average face; they only scale
// the comparison with the face.
constexpr float PupilDistanceMm = 63;
// The surroundings are sampled on a grid this fine, each sample about the mean of the photo over its cell, and weighed
// by a bell of this width about the corner: wide enough to hold the lip line and the fold beside a mouth corner, or the
// lids and the fold beside an eye's, narrow enough to move with the corner alone.
constexpr float SpacingMm = 0.5f;
constexpr float SigmaMm = 2.0f;
constexpr float ReachSigmas = 2.5f;
constexpr int MostSteps = 16;
// How strongly a sideways shift is held back towards none, in shares of how sharply the height is determined.
constexpr double SidewaysStiffness = 0.1;
// The comparison has settled when a step moves it by less than this.
constexpr float SettledMm = 0.005f;
// A comparison whose answer only readies the next one has settled when a step moves it by less than this.
constexpr float ReadyingSettledMm = 0.05f;

/// One grid of the comparison, and how many times over it is made there, each from where the one before settled.
/// Each time is held stiffly sideways, so that none slides along the lip line in one jump, while together they let the
/// corners follow the photo across as well, where the network set a pulled corner too far in or out.
struct Level {
    /// How many times as coarse as the finest the grid and the bell are.
    float Scale = 1;
    int Passes = 1;
    /// Whether its answer only readies the next grid's.
    bool Readies = false;
};

// The comparison is first made on a grid and a bell twice as coarse, which sees a shift of a few millimetres as a
// small one, and then on the fine grid from where that settled. The fine grid alone follows no shift much larger than
// the finest features about a corner: an eye's lids, where the network reads a lowered corner at less than a quarter
// of its drop.
constexpr Level Coarse{2, 2, true};
constexpr Level Fine{1, 4, false};

// Surroundings that correlate less than this with their twin's mirror image where they match best do not show how the
// corners lie: one of them is hidden, as an eye under a patch, a hand or hair. On studio fronts the correlation was
// 0.52 at the least and 0.9 for most; an eye covered in black gave -0.08.
constexpr double LeastLikeness = 0.3;
// A shift larger than this is not the corners' but a comparison that has lost its way.
constexpr float MostShiftMm = 4.0f;

/// The photo's brightness about a point, in floats, each the mean of a square of (2 `blur` + 1) pixels, read once: the
/// comparison samples it many times over. The means are kept every `blur` pixels (every pixel without a blur), which
/// the square's width still smooths enough to interpolate between, so that a face of many pixels costs no more memory
/// than a small one. Outside the photo its edge continues.
class LumaPlane {
public:
    /// Means about the pixels (`left`, `top`) + that spacing × (`x`, `y`), in top-left pixels, for `x` and `y` below
    /// `cells`.
    LumaPlane(const FaceImage& photo, int left, int top, int cells, int blur)
        : _left(left), _top(top), _stride(std::max(blur, 1)), _cells(cells),
          _values(static_cast<std::size_t>(cells) * cells) {
        const int side = 2 * blur + 1;
        const float share = 1.0f / static_cast<float>(side * side);
        // Across each row as running sums, kept at the cells, then down the rows about each cell.
        const int wide = (cells - 1) * _stride + side;
        std::vector<float> luma(static_cast<std::size_t>(wide));
        for (int y = 0; y < cells; ++y) {
            float* const out = &_values[static_cast<std::size_t>(y) * cells];
            for (int k = -blur; k <= blur; ++k) {
                const auto row = photo.RowFromTop(std::clamp(top + y * _stride + k, 0, photo.Height() - 1));
                for (int x = 0; x < wide; ++x) {
                    const Rgba32 pixel = row[std::clamp(left - blur + x, 0, photo.Width() - 1)];
                    luma[x] = 0.299f * pixel.R + 0.587f * pixel.G + 0.114f * pixel.B;
                }
                float sum = 0;
                for (int x = 0, cell = 0; cell < cells; ++x) {
                    sum += luma[x];
                    if (x >= side) {
                        sum -= luma[x - side];
                    }
                    if (x == cell * _stride + side - 1) {
                        out[cell++] += sum;
                    }
                }
            }
            for (int x = 0; x < cells; ++x)
                out[x] *= share;
        }
    }

    /// Interpolated between the means, which lie at their pixels' top-left coordinates. Points beyond the plane take
    /// its edge.
    float Sample(Vec2 topLeft) const {
        const float column = (topLeft.X - static_cast<float>(_left)) / static_cast<float>(_stride);
        const float row = (topLeft.Y - static_cast<float>(_top)) / static_cast<float>(_stride);
        const float left = std::floor(column);
        const float top = std::floor(row);
        const float across = column - left;
        const float down = row - top;
        const int x = static_cast<int>(left);
        const int y = static_cast<int>(top);
        if (x >= 0 && y >= 0 && x + 1 < _cells && y + 1 < _cells) {
            const float* const upperLeft = &_values[static_cast<std::size_t>(y) * _cells + x];
            const float* const lowerLeft = upperLeft + _cells;
            const float upper = upperLeft[0] + across * (upperLeft[1] - upperLeft[0]);
            const float lower = lowerLeft[0] + across * (lowerLeft[1] - lowerLeft[0]);
            return upper + down * (lower - upper);
        }
        const float upper = At(x, y) + across * (At(x + 1, y) - At(x, y));
        const float lower = At(x, y + 1) + across * (At(x + 1, y + 1) - At(x, y + 1));
        return upper + down * (lower - upper);
    }

private:
    float At(int x, int y) const {
        return _values[static_cast<std::size_t>(std::clamp(y, 0, _cells - 1)) * _cells +
                       static_cast<std::size_t>(std::clamp(x, 0, _cells - 1))];
    }

    int _left, _top, _stride, _cells;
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

/// Fills `patch`, of the grid's reach, with the samples about `centre` at `across` and `down` (unit vectors) times the
/// spacing.
void Cut(const LumaPlane& plane, Vec2 centre, Vec2 across, Vec2 down, const Grid& grid, Patch& patch) {
    const int edge = grid.Reach + 1;
    for (int j = -edge; j <= edge; ++j) {
        for (int i = -edge; i <= edge; ++i)
            patch.At(i, j) =
                plane.Sample(centre + (across * static_cast<float>(i) + down * static_cast<float>(j)) * grid.Spacing);
    }
}

/// The face's own axes, as Measure takes them.
struct Axes {
    Vec2 Across, Down;
    float PixelsPerMm = 0;
};

/// The comparison on one grid from the shift `start`, found once it settles at least once.
Shift Settle(const FaceImage& photo, Vec2 right, Vec2 left, const Axes& axes, const Level& level, Shift start) {
    const auto [across, down, pixelsPerMm] = axes;
    Grid grid;
    grid.Spacing = SpacingMm * level.Scale * pixelsPerMm;
    grid.Reach = static_cast<int>(std::ceil(ReachSigmas * SigmaMm / SpacingMm));
    // Each sample stands for the mean of the photo over about its cell, so that it does not alias.
    const int blur = static_cast<int>(grid.Spacing / 2);

    // The brightness about both corners, as far as a patch may reach once shifted.
    const float margin = std::sqrt(2.0f) * static_cast<float>(grid.Reach + 2) * grid.Spacing +
                         MostShiftMm * pixelsPerMm + static_cast<float>(blur) + 2;
    const auto plane = [&](Vec2 corner) {
        const int stride = std::max(blur, 1);
        const int cells = static_cast<int>(std::ceil(2 * margin / static_cast<float>(stride))) + 2;
        return LumaPlane(photo, static_cast<int>(std::floor(corner.X - margin)),
                         static_cast<int>(std::floor(corner.Y - margin)), cells, blur);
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
    float shiftAcross = start.Across, shiftDown = start.Down, heldAcross = start.Across;
    Shift settled;
    Patch leftPatch(grid.Reach), rightPatch(grid.Reach);
    for (int pass = 0, step = 0; step < MostSteps; ++step) {
        Cut(leftPlane, left - across * (shiftAcross / 2) + down * (shiftDown / 2), -across, down, grid, leftPatch);
        Cut(rightPlane, right - across * (shiftAcross / 2) - down * (shiftDown / 2), across, down, grid, rightPatch);
        if (!leftPatch.Normalise(weights, grid.Reach) || !rightPatch.Normalise(weights, grid.Reach))
            return settled;

        double aa = 0, ad = 0, dd = 0, ra = 0, rd = 0, unlike = 0, total = 0;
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
                unlike += weight * difference * difference;
                total += weight;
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
        const bool readies = level.Readies || pass + 1 < level.Passes;
        if (std::hypot(stepAcross, stepDown) < (readies ? ReadyingSettledMm : SettledMm) * pixelsPerMm) {
            // The patches' correlation, as both are normalised.
            const double likeness = 1 - unlike / (2 * total);
            settled = {shiftAcross, shiftDown, likeness >= LeastLikeness};
            if (++pass == level.Passes)
                return settled;
            heldAcross = shiftAcross;
            step = -1;
        }
    }
    return settled;
}

/// Moves a pair of twins by a shift that Measure found, along the face's axes that it was measured on.
void Apply(std::vector<Vec2>& landmarks, Shift shift, std::initializer_list<Pair> twins) {
    if (!shift.Found)
        return;
    const Vec2 pupils = (landmarks[LeftPupil] - landmarks[RightPupil]).Normalized();
    const Vec2 halfAcross = pupils * (shift.Across / 2);
    const Vec2 halfDown = Vec2(-pupils.Y, pupils.X) * (shift.Down / 2);
    for (const Pair& pair : twins) {
        landmarks[pair.Right] = landmarks[pair.Right] - halfAcross - halfDown;
        landmarks[pair.Left] = landmarks[pair.Left] - halfAcross + halfDown;
    }
}

} // namespace

Shift Measure(const FaceImage& photo, std::span<const Vec2> landmarks, Pair twins) {
    if (!photo.IsValid() || landmarks.size() < static_cast<std::size_t>(Count))
        return {};
    // The face's own axes: across from its right pupil to its left, and down. The right corner's surroundings are
    // read along them, the left corner's along their mirror image, so that both read from the midline outward.
    const Vec2 pupils = landmarks[LeftPupil] - landmarks[RightPupil];
    const float pixelsPerMm = pupils.Magnitude() / PupilDistanceMm;
    if (!(pixelsPerMm > 0) || !std::isfinite(pixelsPerMm))
        return {};
    const Vec2 across = pupils.Normalized();
    const Axes axes{across, Vec2(-across.Y, across.X), pixelsPerMm};
    const Vec2 right = landmarks[twins.Right];
    const Vec2 left = landmarks[twins.Left];
    const auto inPhoto = [&](Vec2 point) {
        return point.X >= 0 && point.Y >= 0 && point.X <= static_cast<float>(photo.Width() - 1) &&
               point.Y <= static_cast<float>(photo.Height() - 1);
    };
    if (!inPhoto(right) || !inPhoto(left) || !inPhoto(landmarks[RightPupil]) || !inPhoto(landmarks[LeftPupil]))
        return {};
    // Where the coarse grid finds nothing, the fine one still starts from the network's answer. The coarse answer
    // only readies the fine one: where that does not settle, the photo does not tell how the corners lie.
    return Settle(photo, right, left, axes, Fine, Settle(photo, right, left, axes, Coarse, {}));
}

std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks) {
    if (landmarks.size() < static_cast<std::size_t>(Count))
        return landmarks;
    // Both shifts are read from the network's landmarks, and neither pair's moves the other's.
    const Shift eyes = Measure(photo, landmarks, InnerEyeCorners);
    const Shift mouth = Measure(photo, landmarks, MouthCorners);
    Apply(landmarks, eyes, {InnerEyeCorners});
    Apply(landmarks, mouth, {MouthCorners, InnerMouthCorners});
    return landmarks;
}

} // namespace quorvane::CornerEvidence
