// The rule by which each lateral landmark is found.
#include "core/lateral/LateralLandmarkFinder.h"

#include "core/image/LandmarkLayout.h"
#include "core/image/MathHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numeric>
#include <optional>
#include <utility>

namespace quorvane::LateralLandmarkFinder {
namespace {

using namespace MathHelpers;

/// How many positions a range gains on each side when both of its ends fall on one row.
constexpr int WidenIfSame = 2;

// The first three search the positions of that kind only; Nearest searches the whole profile.
enum class SearchMode { Max, Min, Corner, Nearest };
// By x: in a face that looks left, Max is the deepest point and Min the foremost.
enum class ExtremePick { Max, Min };
// Rows grow downward, so AtOrAbove keeps rows less than or equal to the landmark's.
enum class Direction { Any, AtOrAbove };

/// Positions on the profile, both included.
struct Range {
    // Lo must not exceed Hi, and both must be valid positions, since the loops over a range index
    // without checks.
    int Lo = 0;
    int Hi = 0;
};

/// A profile of at least one point, and what is known about it.
struct Evidence {
    // X and Y run in parallel, top row first. The positions below index both, and the spans only
    // borrow the caller's data.
    std::span<const float> X, Y;
    std::span<const int> Maxima, Minima, Corners;
    std::span<const Vec2> Frontal;

    int Size() const { return static_cast<int>(X.size()); }
    // Tests the upper bound only, so the index must not be negative.
    bool HasFrontal(int index) const { return index < std::ssize(Frontal); }
    // Passes a missing position on as a missing point, which lets callers skip that test.
    std::optional<Vec2> PointAt(std::optional<int> position) const {
        return position ? std::optional(Vec2(X[*position], Y[*position])) : std::nullopt;
    }
};

// The first of equally near values wins: for 10, 11, 12 and a target of 11.5 the answer is
// position 1.
int ArgMinAbsDiff(std::span<const float> values, float target) {
    return static_cast<int>(std::ranges::min_element(values, {}, [target](float v) { return Abs(v - target); }) -
                            values.begin());
}

int ArgMinY(std::span<const Vec2> points) {
    return static_cast<int>(std::ranges::min_element(points, {}, &Vec2::Y) - points.begin());
}

// Only a strictly larger value replaces the best, so on a flat stretch the topmost position stays.
// Empty when the range holds no finite value.
std::optional<int> ArgMaxFiniteInRange(std::span<const float> values, Range range) {
    std::optional<int> best;
    for (int i = range.Lo; i <= range.Hi; ++i)
        if (std::isfinite(values[i]) && (!best || values[i] > values[*best]))
            best = i;
    return best;
}

// Looks at the whole list and keeps the smallest match, so the positions need not be sorted.
std::optional<int> FirstInRange(std::span<const int> positions, Range range) {
    std::optional<int> first;
    for (const int position : positions)
        if (position >= range.Lo && position <= range.Hi)
            first = Min(position, first.value_or(position));
    return first;
}

// Takes a copy because it sorts, leaving the caller's rows in order. There must be at least one
// value, or the even case would read before the start.
float Median(std::vector<float> values) {
    std::ranges::sort(values);
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) * 0.5f;
}

// Returns a copy, so the caller can remove candidates without touching the evidence.
std::vector<int> CandidatesOf(const Evidence& evidence, SearchMode mode) {
    if (mode == SearchMode::Nearest) {
        std::vector<int> all(evidence.Size());
        std::iota(all.begin(), all.end(), 0);
        return all;
    }
    const auto positions = mode == SearchMode::Max   ? evidence.Maxima
                           : mode == SearchMode::Min ? evidence.Minima
                                                     : evidence.Corners;
    return {positions.begin(), positions.end()};
}

/// The candidate whose row is nearest that of a frontal landmark.
std::optional<Vec2> FindLateralLandmark(const Evidence& evidence, int frontalIndex, SearchMode mode,
                                        Direction direction) {
    // A shorter frontal layout leaves this landmark unplaced instead of reading past its end.
    if (!evidence.HasFrontal(frontalIndex))
        return std::nullopt;
    const float row = evidence.Frontal[frontalIndex].Y;
    std::vector<int> candidates = CandidatesOf(evidence, mode);
    // Written as a negated comparison so that a row that is NaN is dropped too.
    if (direction == Direction::AtOrAbove)
        std::erase_if(candidates, [&](int i) { return !(evidence.Y[i] <= row); });
    if (candidates.empty())
        return std::nullopt;
    return evidence.PointAt(std::ranges::min(candidates, {}, [&](int i) { return Abs(evidence.Y[i] - row); }));
}

/// The positions between the rows of two frontal landmarks.
std::optional<Range> RowRange(const Evidence& evidence, int frontalA, int frontalB) {
    // Checking the larger index covers both.
    if (!evidence.HasFrontal(Max(frontalA, frontalB)))
        return std::nullopt;
    const int a = ArgMinAbsDiff(evidence.Y, evidence.Frontal[frontalA].Y);
    const int b = ArgMinAbsDiff(evidence.Y, evidence.Frontal[frontalB].Y);
    // Two landmarks on one row would leave a single position to search. Position 50 becomes 48 to
    // 52; at the top end, position 0 becomes 0 to 2.
    if (a == b)
        return Range{Max(0, a - WidenIfSame), Min(evidence.Size() - 1, a + WidenIfSame)};
    // The frontal landmarks may come in either vertical order, so the ends are sorted here.
    return Range{Min(a, b), Max(a, b)};
}

/// An outline in whole pixels is flat at its extremes, so the middle one of the tied rows is taken.
std::optional<Vec2> PickExtremeInRange(const Evidence& evidence, Range range, ExtremePick pick) {
    // std::fmax and std::fmin ignore a NaN operand, so the first real x replaces this start. If
    // there is none, it stays NaN, equals nothing below, and no row is collected.
    float extreme = NAN;
    for (int i = range.Lo; i <= range.Hi; ++i)
        extreme = pick == ExtremePick::Max ? std::fmax(extreme, evidence.X[i]) : std::fmin(extreme, evidence.X[i]);

    std::vector<float> tiedRows;
    for (int i = range.Lo; i <= range.Hi; ++i)
        if (evidence.X[i] == extreme)
            tiedRows.push_back(evidence.Y[i]);
    if (tiedRows.empty())
        return std::nullopt;
    // The median may fall between rows, so the nearest tied row is used: 40, 41, 42, 43 have the
    // median 41.5 and give 41. The returned point therefore lies on the profile.
    return Vec2(extreme, tiedRows[ArgMinAbsDiff(tiedRows, Median(tiedRows))]);
}

std::optional<Vec2> FindLateralLandmarkInRange(const Evidence& evidence, int frontalA, int frontalB, ExtremePick pick) {
    const auto range = RowRange(evidence, frontalA, frontalB);
    return range ? PickExtremeInRange(evidence, *range, pick) : std::nullopt;
}

/// The deepest point or the first corner between two rows, whichever is higher.
std::optional<Vec2> FindCornerLandmarkInRange(const Evidence& evidence, int frontalA, int frontalB) {
    const auto range = RowRange(evidence, frontalA, frontalB);
    if (!range)
        return std::nullopt;
    const auto deepest = ArgMaxFiniteInRange(evidence.X, *range);
    const auto corner = FirstInRange(evidence.Corners, *range);
    // Smaller positions are higher up. With the deepest point at 215, a corner at 210 wins, while
    // one at 220 loses. Either may stand in for the other when that is missing, and with neither
    // the landmark stays unplaced.
    return evidence.PointAt(corner && (!deepest || *corner <= *deepest) ? corner : deepest);
}

/// The tolerances grow with the height of the profile.
bool NearlyCoincide(const Evidence& evidence, Vec2 a, Vec2 b) {
    // For a height of 1000 the points coincide within 8 rows and 4 columns, or within a distance
    // of 8. For 500 the shares give only 4, 2 and 4, so the minimums of 5, 3 and 6 apply.
    const float height = std::ranges::max(evidence.Y) - std::ranges::min(evidence.Y);
    const auto tolerance = [height](int least, float share) {
        return static_cast<float>(Max(least, RoundToInt(height * share)));
    };
    return (Abs(a.Y - b.Y) <= tolerance(5, 0.008f) && Abs(a.X - b.X) <= tolerance(3, 0.004f)) ||
           Vec2::Distance(a, b) <= tolerance(6, 0.008f);
}

/// On a receding chin the deepest point slides down onto the pogonion; the corner above it then marks the fold.
std::optional<Vec2> FindMentoLabial(const Evidence& evidence, std::optional<Vec2> pogonion) {
    const auto deepest = FindLateralLandmarkInRange(evidence, LandmarkLayout::RightLowerCheek,
                                                    LandmarkLayout::RightChin, ExtremePick::Max);
    // Without a corner at or above the chin landmark's row, the deepest point is kept even though
    // it nearly meets the pogonion.
    if (deepest && pogonion && NearlyCoincide(evidence, *deepest, *pogonion))
        return FindLateralLandmark(evidence, LandmarkLayout::RightChin, SearchMode::Corner, Direction::AtOrAbove)
            .value_or(*deepest);
    return deepest;
}

} // namespace

// Each landmark gets its own rule, which uses frontal landmarks for the rows to search and the
// profile for the point itself. The answer has one entry for each landmark, in a fixed order,
// whatever could be found.
std::vector<Vec2> FindLateralLandmarks(std::span<const float> sagittalX, std::span<const float> sagittalY,
                                       std::span<const int> maxIndices, std::span<const int> minIndices,
                                       std::span<const int> cornerIdxs, int shiftX,
                                       std::span<const Vec2> landmarksFrontal) {
    std::vector<Vec2> landmarks(LandmarkCount, Unplaced);
    // These tests must precede the rules, which take the smallest element of both inputs and index
    // X and Y with the same positions.
    if (landmarksFrontal.empty() || sagittalX.empty() || sagittalX.size() != sagittalY.size())
        return landmarks;

    const Evidence evidence{sagittalX, sagittalY, maxIndices, minIndices, cornerIdxs, landmarksFrontal};
    std::array<std::optional<Vec2>, LandmarkCount> found;
    // Uses the row of the topmost frontal landmark, whichever index that has.
    found[Glabella] = FindLateralLandmark(evidence, ArgMinY(landmarksFrontal), SearchMode::Nearest, Direction::Any);
    found[Nasion] = FindLateralLandmark(evidence, LandmarkLayout::NoseRoot, SearchMode::Nearest, Direction::AtOrAbove);
    // The tip is a local minimum of x because the face looks left.
    found[NasalTip] = FindLateralLandmark(evidence, LandmarkLayout::NoseTip, SearchMode::Min, Direction::Any);
    found[Subnasal] = FindCornerLandmarkInRange(evidence, LandmarkLayout::NoseBase, LandmarkLayout::UpperLipMiddle);
    found[Pogonion] =
        FindLateralLandmarkInRange(evidence, LandmarkLayout::RightChin, LandmarkLayout::ChinBottom, ExtremePick::Min);
    // Must follow the pogonion, which it is compared with.
    found[MentoLabial] = FindMentoLabial(evidence, found[Pogonion]);

    // Landmarks that were not found keep the Unplaced value. For the others the shift is undone
    // before the fraction is cut: 12.7 with a shift of 300 gives 312.
    for (int k = 0; k < LandmarkCount; ++k)
        if (const auto& point = found[k])
            landmarks[k] = Vec2(TruncToInt(point->X + static_cast<float>(shiftX)), TruncToInt(point->Y));
    return landmarks;
}

} // namespace quorvane::LateralLandmarkFinder
