// Lays each corner's surroundings onto its twin's mirror image, and moves the twins by the shift between them.
#include "core/detect/CornerEvidence.h"

#include "core/detect/Brightness.h"
#include "core/detect/FaceAxes.h"
#include "core/detect/PatchCertainty.h"
#include "core/image/LandmarkLayout.h"
#include "core/image/WideVectors.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <initializer_list>

namespace quorvane::CornerEvidence {

namespace {

using namespace LandmarkLayout;

// Lengths are in millimetres of an average face, as FaceAxes counts them: they only scale the comparison with the face.
// The surroundings are sampled on a grid this fine, each sample about the mean of the photo over its cell, and weighed
// by a bell of this width about the corner: wide enough to hold the lip line and the fold beside a mouth corner, or the
// lids and the fold beside an eye's, narrow enough to move with the corner alone.
constexpr float SpacingMm = 0.5f;
constexpr float SigmaMm = 2.0f;
constexpr float ReachSigmas = 2.5f;
/// Samples compared on each side of a corner along each axis, out to that many bells' widths.
constexpr int Reach = static_cast<int>(ReachSigmas * SigmaMm / SpacingMm);
static_assert(static_cast<float>(Reach) * SpacingMm == ReachSigmas * SigmaMm);
/// Samples compared along each axis.
constexpr int Width = 2 * Reach + 1;
constexpr int MostSteps = 16;
// How strongly a sideways shift is held back towards none, in shares of how sharply the height is determined. A face
// shrunk four times finds a sideways fit 0.2 to 0.3 mm from the full-size photo's, though each is sure of its own, and
// at the eyes' corners the height follows it along the slanted lids; but holding it stiffer brings the shrunk face's
// asymmetry no nearer the full size's in general: ten times stiffer, it came 0.015 mm nearer on half of the studio
// fronts and went 0.016 mm further on the other half. It does cost the pulled corners, which tilt their surroundings
// and read in full only where they may also slide: a mouth corner's 4 mm droop read 0.91 to 0.93 of itself instead of
// 0.96 to 0.97. A hold set by how unsure the sideways fit is changes little either, for the fit is not unsure there,
// only different.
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

// How well the network knows how a pair of twins lies against each other, as a variance in squared millimetres along
// each of the face's axes. On studio fronts its pairs stood from the reference's by 0.54 mm (eyes) and 0.52 mm (mouth)
// in height at full size, and by 0.57 and 0.52 mm shrunk four times, the reference's own error included: it hardly
// depends on the face's size, for the network sees every face in a window of its own size. The variance was set on
// half of those people: a larger one reads a lowered eye corner a little more fully, but a small face's asymmetry
// less steadily, at 0.5 no longer within 0.045 mm over quarter-pixel shifts with any room to spare.
constexpr double NetworkVarianceMm2 = 0.4;
// A shift measured between samples closer than the photo's pixels locks onto those pixels by up to about this share of
// one, the more the closer they lie: the photo knows such a shift no better, however sharp its patches. It is what
// makes a small face's answer the less sure: on pupils 50 pixels apart the eyes' corners, shrunk from a studio front,
// spread in height by 0.09 mm over shifts of the photo by quarter pixels, against 0.02 mm for the network's; this adds
// a spread of 0.47 mm there, and nothing where the samples lie a pixel apart or more.
constexpr double LockingPixels = 0.45;
// Where no square's mean smooths the photo (samples less than two pixels apart), each pixel is smoothed with its
// neighbours by this share along each axis: on a small face the samples lie between the pixels, and a comparison of
// means interpolated there without it locks onto the pixels; on a face of a few pixels a sample it reads how the
// pixels fall, which a copy of the photo made at another size or saved again changes.
constexpr float SmoothingShare = 0.125f;
// A shift larger than this is not the corners' but a comparison that has lost its way.
constexpr float MostShiftMm = 4.0f;

/// The photo's brightness about a point, in floats, each the mean of a square of (2 `blur` + 1) samples a side, read
/// once: the comparison samples it many times over. The samples are `pitch` pixels apart, every pixel on a small face,
/// so that a face of many pixels costs no more time than a small one; the means are kept every `blur` samples (every
/// sample without a blur), which the square's width still smooths enough to interpolate between, so that it costs no
/// more memory either. Outside the photo its edge continues.
class LumaPlane {
public:
    /// Greatest `blur`: the squares' sums stay exact in the floats that they are kept in.
    static constexpr int MostBlur = 3;

    /// Means about the pixels (`left`, `top`) + the means' spacing × (`x`, `y`), in top-left pixels, for `x` and `y`
    /// below `cells`.
    LumaPlane(const FaceImage& photo, int left, int top, int cells, int blur, int pitch, float smoothing)
        : _left(left), _top(top), _step(std::max(blur, 1) * pitch), _cells(cells),
          _values(static_cast<std::size_t>(cells) * cells) {
        // Each sample is read once. The squares' sums are slid down the columns and then taken along each row of
        // cells, in integers, which stay exact however far they slide.
        const int stride = std::max(blur, 1);
        const int side = 2 * blur + 1;
        const int wide = (cells - 1) * stride + side;
        const int firstRow = top - blur * pitch;
        const int firstColumn = left - blur * pitch;
        const bool inside = firstColumn >= 0 && firstColumn + (wide - 1) * pitch < photo.Width();
        // The last `side` rows of samples read, each in the place of the one `side` rows above it, and their sums
        // down each column.
        std::vector<std::int32_t> rows(static_cast<std::size_t>(side) * wide);
        std::vector<std::int32_t> down(static_cast<std::size_t>(wide));
        const auto slide = [&](int row) {
            // NOLINTNEXTLINE(clang-analyzer-core.DivideZero): `side` is odd, so never 0
            std::int32_t* const leaving = &rows[static_cast<std::size_t>(row % side) * wide];
            const Rgba32* const pixels =
                photo.RowFromTop(std::clamp(firstRow + row * pitch, 0, photo.Height() - 1)).data();
            const auto add = [&](int x, Rgba32 pixel) {
                const std::int32_t value = Brightness::Thousandths(pixel);
                down[x] += value - leaving[x];
                leaving[x] = value;
            };
            if (inside) {
                for (int x = 0; x < wide; ++x)
                    add(x, pixels[firstColumn + x * pitch]);
            } else {
                for (int x = 0; x < wide; ++x)
                    add(x, pixels[std::clamp(firstColumn + x * pitch, 0, photo.Width() - 1)]);
            }
        };
        const float share = 1.0f / static_cast<float>(LumaScale * side * side);
        for (int y = 0, row = 0; y < cells; ++y) {
            for (; row < y * stride + side; ++row)
                slide(row);
            float* const out = &_values[static_cast<std::size_t>(y) * cells];
            switch (blur) {
            case 0:
                Across<0>(down.data(), out, cells, share);
                break;
            case 1:
                Across<1>(down.data(), out, cells, share);
                break;
            case 2:
                Across<2>(down.data(), out, cells, share);
                break;
            default:
                Across<3>(down.data(), out, cells, share);
                break;
            }
        }
        if (smoothing > 0)
            Smooth(smoothing);
    }

    /// A point in top-left pixels, counted in the means' spacing from the first of them.
    Vec2 Cells(Vec2 topLeft) const {
        return Vec2(topLeft.X - static_cast<float>(_left), topLeft.Y - static_cast<float>(_top)) /
               static_cast<float>(_step);
    }

    /// Pixels between the means.
    float Step() const { return static_cast<float>(_step); }

    /// Whether the means about a point, counted as Cells counts it, all lie in the plane.
    bool HasAround(Vec2 cells) const {
        const auto last = static_cast<float>(_cells - 1);
        return cells.X >= 0 && cells.Y >= 0 && cells.X < last && cells.Y < last;
    }

    /// Sample at a point that HasAround.
    float SampleWithin(Vec2 cells) const {
        // Truncation is the floor there.
        const int x = static_cast<int>(cells.X);
        const int y = static_cast<int>(cells.Y);
        return Between(&_values[static_cast<std::size_t>(y) * _cells + x], cells.X - static_cast<float>(x),
                       cells.Y - static_cast<float>(y));
    }

    /// Interpolated between the means at a point counted as Cells counts it. Points beyond the plane take its edge.
    float Sample(Vec2 cells) const {
        const float column = cells.X;
        const float row = cells.Y;
        const float left = std::floor(column);
        const float top = std::floor(row);
        const float across = column - left;
        const float down = row - top;
        const int x = static_cast<int>(left);
        const int y = static_cast<int>(top);
        if (x >= 0 && y >= 0 && x + 1 < _cells && y + 1 < _cells)
            return Between(&_values[static_cast<std::size_t>(y) * _cells + x], across, down);
        const float upper = At(x, y) + across * (At(x + 1, y) - At(x, y));
        const float lower = At(x, y + 1) + across * (At(x + 1, y + 1) - At(x, y + 1));
        return upper + down * (lower - upper);
    }

private:
    /// Brightness in thousandths, exactly.
    static constexpr int LumaScale = 1000;

    /// One row of means from the sums down the columns, for a blur known to the compiler.
    template <int Blur>
    static void Across(const std::int32_t* down, float* out, int cells, float share) {
        constexpr int Stride = std::max(Blur, 1);
        for (int cell = 0; cell < cells; ++cell) {
            std::int32_t sum = 0;
            for (int x = 0; x < 2 * Blur + 1; ++x)
                sum += down[cell * Stride + x];
            out[cell] = static_cast<float>(sum) * share;
        }
    }

    /// Interpolated between the mean at `upperLeft`, the one right of it and the two below them.
    float Between(const float* upperLeft, float across, float down) const {
        const float* const lowerLeft = upperLeft + _cells;
        const float upper = upperLeft[0] + across * (upperLeft[1] - upperLeft[0]);
        const float lower = lowerLeft[0] + across * (lowerLeft[1] - lowerLeft[0]);
        return upper + down * (lower - upper);
    }

    /// Weighs each mean with its two neighbours along each axis by `share` each. Each pair of neighbours is added
    /// first, so that a mirrored picture smooths to the mirrored means exactly.
    /// The edge continues beyond the plane, so the first and last of a row are weighed with themselves.
    void Smooth(float share) {
        const float own = 1 - 2 * share;
        const auto row = [this](std::vector<float>& values, int y) {
            return &values[static_cast<std::size_t>(std::clamp(y, 0, _cells - 1)) * _cells];
        };
        std::vector<float> across(_values.size());
        for (int y = 0; y < _cells; ++y) {
            const float* const in = row(_values, y);
            float* const out = row(across, y);
            const int last = _cells - 1;
            out[0] = (in[0] + in[std::min(1, last)]) * share + in[0] * own;
            if (last > 0) {
                Weigh(in, in + 2, in + 1, out + 1, last - 1, share, own);
                out[last] = (in[last - 1] + in[last]) * share + in[last] * own;
            }
        }
        for (int y = 0; y < _cells; ++y)
            Weigh(row(across, y - 1), row(across, y + 1), row(across, y), row(_values, y), _cells, share, own);
    }

    /// `out`[k] = (`first`[k] + `second`[k]) × `share` + `middle`[k] × `own` for k below `count`: a loop over plain
    /// arrays, which the compiler vectorises. `out` overlaps none of them.
    QUORVANE_WIDE_VECTORS static void Weigh(const float* first, const float* second, const float* middle, float* out,
                                            int count, float share, float own) {
        for (int k = 0; k < count; ++k)
            out[k] = (first[k] + second[k]) * share + middle[k] * own;
    }

    float At(int x, int y) const {
        return _values[static_cast<std::size_t>(std::clamp(y, 0, _cells - 1)) * _cells +
                       static_cast<std::size_t>(std::clamp(x, 0, _cells - 1))];
    }

    int _left, _top, _step, _cells;
    std::vector<float> _values;
};

/// A square grid of samples about a point, along two axes of the photo; `Reach` samples on each side of the middle
/// are compared, and one more on each side gives their slopes.
class Patch {
public:
    float& At(int i, int j) { return _values[Index(i, j)]; }
    float At(int i, int j) const { return _values[Index(i, j)]; }

    /// Makes the compared samples' weighted mean 0 and their weighted spread 1, so that one side of the face lit more
    /// brightly than the other still matches it. False when the patch is flat.
    bool Normalise(const Patch& weights, double totalWeight) {
        // A column's sums in each place, so that the columns are summed side by side.
        std::array<float, Width> sums{}, squares{};
        for (int j = -Reach; j <= Reach; ++j) {
            for (int i = -Reach; i <= Reach; ++i) {
                const float weighted = weights.At(i, j) * At(i, j);
                sums[i + Reach] += weighted;
                squares[i + Reach] += weighted * At(i, j);
            }
        }
        double sum = 0, square = 0;
        for (int column = 0; column < Width; ++column) {
            sum += sums[column];
            square += squares[column];
        }
        const double mean = sum / totalWeight;
        const double spread = std::sqrt(std::max(square / totalWeight - mean * mean, 0.0));
        if (!(spread > 1e-3))
            return false;
        const auto offset = static_cast<float>(mean);
        const auto scale = static_cast<float>(1 / spread);
        for (float& value : _values)
            value = (value - offset) * scale;
        return true;
    }

private:
    static constexpr int Side = Width + 2;

    static constexpr std::size_t Index(int i, int j) {
        return static_cast<std::size_t>(j + Reach + 1) * Side + static_cast<std::size_t>(i + Reach + 1);
    }

    std::array<float, static_cast<std::size_t>(Side) * Side> _values{};
};

/// The bell that weighs the samples about a corner, and its sum over the compared ones, and that of their squares.
struct Bell {
    Patch Weights;
    double Total = 0;
    double Squares = 0;
};

const Bell& Weighing() {
    static const Bell bell = [] {
        Bell made;
        const float sigmaSamples = SigmaMm / SpacingMm;
        for (int j = -Reach - 1; j <= Reach + 1; ++j) {
            for (int i = -Reach - 1; i <= Reach + 1; ++i) {
                made.Weights.At(i, j) =
                    std::exp(-static_cast<float>(i * i + j * j) / (2 * sigmaSamples * sigmaSamples));
                if (std::max(std::abs(i), std::abs(j)) <= Reach) {
                    made.Total += made.Weights.At(i, j);
                    made.Squares += made.Weights.At(i, j) * made.Weights.At(i, j);
                }
            }
        }
        return made;
    }();
    return bell;
}

/// Fills `patch` with the samples about `centre` at `across` and `down` (unit vectors) times `spacing`, in photo
/// pixels.
void Cut(const LumaPlane& plane, Vec2 centre, Vec2 across, Vec2 down, float spacing, Patch& patch) {
    constexpr int edge = Reach + 1;
    const Vec2 middle = plane.Cells(centre);
    const Vec2 acrossCells = across * (spacing / plane.Step());
    const Vec2 downCells = down * (spacing / plane.Step());
    const auto reach = static_cast<float>(edge);
    const bool inside = std::ranges::all_of(std::initializer_list<Vec2>{middle + (acrossCells + downCells) * reach,
                                                                        middle + (acrossCells - downCells) * reach,
                                                                        middle - (acrossCells + downCells) * reach,
                                                                        middle - (acrossCells - downCells) * reach},
                                            [&](Vec2 point) { return plane.HasAround(point); });
    for (int j = -edge; j <= edge; ++j) {
        const Vec2 start = middle + downCells * static_cast<float>(j);
        for (int i = -edge; i <= edge; ++i) {
            const Vec2 point = start + acrossCells * static_cast<float>(i);
            patch.At(i, j) = inside ? plane.SampleWithin(point) : plane.Sample(point);
        }
    }
}

/// The comparison on one grid from the shift `start`, found once it settles at least once.
Shift Settle(const FaceImage& photo, Vec2 right, Vec2 left, const FaceAxes& axes, const Level& level, Shift start) {
    const auto [across, down, pixelsPerMm] = axes;
    // Photo pixels between samples.
    const float spacing = SpacingMm * level.Scale * pixelsPerMm;
    // Each sample stands for the mean of the photo over about its cell, so that it does not alias.
    const int blur = static_cast<int>(spacing / 2);
    // On a face of many pixels the means are of samples a few pixels apart, as many a side as at the greatest blur.
    const int pitch = std::max(1, (blur + LumaPlane::MostBlur - 1) / LumaPlane::MostBlur);
    const int samplesBlur = blur / pitch;
    const int cellPixels = std::max(samplesBlur, 1) * pitch;
    const float smoothing = samplesBlur > 0 ? 0 : SmoothingShare;
    // Samples closer than the photo's independent readings (its pixels, or the means of the plane) share them.
    const float reading = static_cast<float>((2 * samplesBlur + 1) * pitch);
    const double samplesPerReading = std::max(1.0, static_cast<double>(reading * reading / (spacing * spacing)));

    // The brightness about both corners, as far as a patch may reach once shifted: each corner moves by half the
    // shift, which stays within MostShiftMm along each of the face's axes. A patch along axes turned from the photo's
    // reaches further along them, the most (by the square root of 2) when turned by 45 degrees.
    const float turned = std::abs(across.X) + std::abs(across.Y);
    const float margin = turned * (static_cast<float>(Reach + 2) * spacing + MostShiftMm / 2 * pixelsPerMm) +
                         static_cast<float>(cellPixels) + 2;
    const auto plane = [&](Vec2 corner) {
        const int cells = static_cast<int>(std::ceil(2 * margin / static_cast<float>(cellPixels))) + 2;
        return LumaPlane(photo, static_cast<int>(std::floor(corner.X - margin)),
                         static_cast<int>(std::floor(corner.Y - margin)), cells, samplesBlur, pitch, smoothing);
    };
    const LumaPlane leftPlane = plane(left), rightPlane = plane(right);

    const auto& [weights, total, squares] = Weighing();

    // Both sides move by half the shift, in opposite directions, so that swapping them (mirroring the photo) gives
    // exactly the opposite shift. Gauss-Newton steps on the squared difference. The corners are also let slide
    // sideways, for the network may have placed one further in than the other, but only stiffly: along the lip line
    // the two sides look alike for some way, and a free sideways search slides along it. Each pass holds the sideways
    // shift towards where the pass before settled; the photo is read once for them all.
    float shiftAcross = start.Across, shiftDown = start.Down, heldAcross = start.Across;
    Shift settled;
    Patch leftPatch, rightPatch;
    for (int pass = 0, step = 0; step < MostSteps; ++step) {
        Cut(leftPlane, left - across * (shiftAcross / 2) + down * (shiftDown / 2), -across, down, spacing, leftPatch);
        Cut(rightPlane, right - across * (shiftAcross / 2) - down * (shiftDown / 2), across, down, spacing, rightPatch);
        if (!leftPatch.Normalise(weights, total) || !rightPatch.Normalise(weights, total))
            return settled;

        // Each column's sums in a place of their own, so that the columns are summed side by side. The slopes are
        // differences of the samples on either side, and are scaled to photo pixels in the sums.
        std::array<float, Width> columnAa{}, columnAd{}, columnDd{}, columnRa{}, columnRd{}, columnUnlike{};
        for (int j = -Reach; j <= Reach; ++j) {
            for (int i = -Reach; i <= Reach; ++i) {
                const float weight = weights.At(i, j);
                const float slopeAcross =
                    leftPatch.At(i + 1, j) - leftPatch.At(i - 1, j) + rightPatch.At(i + 1, j) - rightPatch.At(i - 1, j);
                const float slopeDown =
                    leftPatch.At(i, j + 1) - leftPatch.At(i, j - 1) + rightPatch.At(i, j + 1) - rightPatch.At(i, j - 1);
                const float difference = leftPatch.At(i, j) - rightPatch.At(i, j);
                columnAa[i + Reach] += weight * slopeAcross * slopeAcross;
                columnAd[i + Reach] += weight * slopeAcross * slopeDown;
                columnDd[i + Reach] += weight * slopeDown * slopeDown;
                columnRa[i + Reach] += weight * slopeAcross * difference;
                columnRd[i + Reach] += weight * slopeDown * difference;
                columnUnlike[i + Reach] += weight * difference * difference;
            }
        }
        double aa = 0, ad = 0, dd = 0, ra = 0, rd = 0, unlike = 0;
        for (int column = 0; column < Width; ++column) {
            aa += columnAa[column];
            ad += columnAd[column];
            dd += columnDd[column];
            ra += columnRa[column];
            rd += columnRd[column];
            unlike += columnUnlike[column];
        }
        // Slopes per photo pixel of a shift: each side moves by half of it.
        const double perPixel = 1 / (4 * static_cast<double>(spacing));
        aa *= perPixel * perPixel;
        ad *= perPixel * perPixel;
        dd *= perPixel * perPixel;
        ra *= perPixel;
        rd *= perPixel;
        const PatchCertainty::Comparison comparison{.Curvature = {aa, ad, dd},
                                                    .Residual = unlike,
                                                    .Weights = total,
                                                    .SquaredWeights = squares,
                                                    .SamplesPerReading = samplesPerReading};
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
            // How well the shift is known, from the comparison where it settled; never better than the pixels allow.
            // Surroundings that correlate with their twin's mirror image no better than unrelated ones do by chance
            // tell nothing: one of them is hidden, as an eye under a patch, a hand or hair. On studio fronts, as they
            // are and with a corner moved, the correlation was 0.47 at the least and 0.9 for most; an eye covered in
            // black gave -0.08.
            PatchCertainty::Matrix variance = PatchCertainty::Covariance(comparison);
            const double locking = LockingPixels * LockingPixels * (1 - 1 / samplesPerReading);
            variance.Aa += locking;
            variance.Dd += locking;
            settled = {shiftAcross, shiftDown, true, variance};
            if (++pass == level.Passes)
                return settled;
            heldAcross = shiftAcross;
            step = -1;
        }
    }
    return settled;
}

/// Moves a pair of twins along the face's axes that Measure measured on, by its shift weighed against the network's
/// places: the whole of it where the photo is sure, less where it is not, none where it tells nothing.
void Apply(std::vector<Vec2>& landmarks, Shift shift, std::initializer_list<Pair> twins) {
    if (!shift.Found)
        return;
    const FaceAxes axes = FaceAxes::Of(landmarks);
    const double squaredPixelsPerMm = static_cast<double>(axes.PixelsPerMm) * axes.PixelsPerMm;
    const Vec2 weighed = PatchCertainty::Weighed(Vec2(shift.Across, shift.Down), shift.Variance,
                                                 NetworkVarianceMm2 * squaredPixelsPerMm);
    const Vec2 halfAcross = axes.Across * (weighed.X / 2);
    const Vec2 halfDown = axes.Down * (weighed.Y / 2);
    for (const Pair& pair : twins) {
        landmarks[pair.Right] = landmarks[pair.Right] - halfAcross - halfDown;
        landmarks[pair.Left] = landmarks[pair.Left] - halfAcross + halfDown;
    }
}

} // namespace

Shift Measure(const FaceImage& photo, std::span<const Vec2> landmarks, Pair twins) {
    if (!photo.IsValid() || landmarks.size() < static_cast<std::size_t>(Count))
        return {};
    // The right corner's surroundings are read along the face's axes, the left corner's along their mirror image, so
    // that both read from the midline outward.
    const FaceAxes axes = FaceAxes::Of(landmarks);
    if (!(axes.PixelsPerMm > 0) || !std::isfinite(axes.PixelsPerMm))
        return {};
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

std::vector<Vec2> Refine(const FaceImage& photo, std::vector<Vec2> landmarks, Parallel* threads) {
    if (landmarks.size() < static_cast<std::size_t>(Count))
        return landmarks;
    // Both shifts are read from the network's landmarks, and neither pair's moves the other's.
    Shift eyes, mouth;
    RunParts(threads, 2, [&](int part) {
        if (part == 0)
            eyes = Measure(photo, landmarks, InnerEyeCorners);
        else
            mouth = Measure(photo, landmarks, MouthCorners);
    });
    Apply(landmarks, eyes, {InnerEyeCorners});
    Apply(landmarks, mouth, {MouthCorners, InnerMouthCorners});
    return landmarks;
}

} // namespace quorvane::CornerEvidence
