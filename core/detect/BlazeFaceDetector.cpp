// Builds the face detector's input and decodes its anchors. Three frames meet here, the first two normalised to 0..1
// with y downward: the network's input square, the photo turned upright, and the stored buffer in pixels.
#include "core/detect/BlazeFaceDetector.h"

#include "core/detect/GreedyNms.h"
#include "core/image/MathHelpers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <span>
#include <utility>

namespace quorvane {
namespace {

using namespace MathHelpers;

constexpr int InputSize = BlazeFaceDetector::InputSize;
constexpr std::size_t AnchorCount = BlazeFaceDetector::AnchorCount;
constexpr std::size_t BoxValues = 4;
constexpr std::size_t BoxAndKeypointValues = 16;
// Scores are held to this range either way before the sigmoid, so a larger magnitude changes
// nothing.
constexpr float MaxLogit = 100;

// Plausible eyes, in fractions of the box.
constexpr float EyeBoxMargin = 0.35f;
// Measured down from the box's top edge. The margin widens the allowed area at the left, right and
// top, but not here at the bottom.
constexpr float LowestEyeLevel = 0.7f;
// Both distances are fractions of the box's width in photo pixels. A box 200 pixels wide takes
// eyes 24 to 180 pixels apart; at 40 pixels wide, 0.12 gives only 4.8, so the 6-pixel floor
// applies instead.
constexpr float MinEyeDistance = 0.12f;
constexpr float MaxEyeDistance = 0.9f;
constexpr float MinEyeDistancePx = 6;

/// Where the input square lies in the upright photo.
struct SquarePlacement {
    Vec2 Offset;
    Vec2 Scale;
    Vec2 UprightSize;

    // Takes fractions of the input square to fractions of the upright photo. For an unturned 400 x
    // 200 photo the offset is (0.25, 0) and the scale (0.5, 1), so x = 0.5 stays 0.5 and x = 0
    // becomes 0.25.
    Vec2 UprightFromInput(Vec2 p) const { return {Offset.X + Scale.X * p.X, Offset.Y + Scale.Y * p.Y}; }
};

// `Regressors` is a view into the network's output, so a candidate must not outlive the output it
// was picked from.
struct Candidate {
    ScoredBox InputBox;
    Vec2 Anchor;
    std::span<const float> Regressors;
};

void AddAnchorGrid(std::vector<Vec2>& anchors, int side, int anchorsPerCell) {
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            anchors.insert(anchors.end(), anchorsPerCell, Vec2(x + 0.5f, y + 0.5f) / side);
}

// The order must match the network's rows, since anchor n decodes row n. The grids give 16 * 16 *
// 2 + 8 * 8 * 6 = 512 + 384 = 896 centres, which has to equal AnchorCount.
std::vector<Vec2> GenerateAnchors() {
    std::vector<Vec2> anchors;
    AddAnchorGrid(anchors, 16, 2);
    AddAnchorGrid(anchors, 8, 6);
    return anchors;
}

int NormalizeRotation(int angle) {
    // C++ remainders keep the dividend's sign, hence the second one: -90 becomes 270. The last
    // remainder below folds a rounded-up full turn back, so that 350 gives 360 and then 0.
    const int positive = (angle % 360 + 360) % 360;
    return RoundToInt(positive / 90.0f) * 90 % 360;
}

bool SwapsAxes(int rotation) {
    return rotation == 90 || rotation == 270;
}

/// A quarter turn is done by transposing, which also mirrors the face; UprightNormalizedToRawPixel undoes both.
std::vector<float> BuildTensor(const FaceImage& square, int rotation) {
    // Each byte's value worked out once, in the same steps as it was for each pixel, so to the same bits, and looked
    // up: three divisions a pixel took a quarter of the input's time.
    static const std::array<float, 256> valueOf = [] {
        std::array<float, 256> values{};
        // Spreads 0..255 over -1..1: byte 0 gives -1, 51 gives -0.6 and 255 gives 1.
        for (int byte = 0; byte < 256; ++byte)
            values[byte] = static_cast<float>(byte) / 255 * 2 - 1;
        return values;
    }();
    std::vector<float> tensor(InputSize * InputSize * 3);
    auto out = tensor.begin();
    for (int i = 0; i < InputSize; ++i) {
        for (int j = 0; j < InputSize; ++j) {
            // Row i and column j of the tensor, counted from the top left, read this pixel of the
            // square. At 90, row 0, column 5 reads column 0, row 5 from the top; at 270 both are
            // then counted from the far side, giving column 127, row 122.
            // UprightNormalizedToRawPixel has to stay the inverse of this choice, or boxes land
            // elsewhere than the face.
            Vec2i source = SwapsAxes(rotation) ? Vec2i(i, j) : Vec2i(j, i);
            if (rotation >= 180)
                source = {InputSize - 1 - source.X, InputSize - 1 - source.Y};
            const Rgba32 pixel = square.RowFromTop(source.Y)[source.X];
            for (const std::uint8_t byte : {pixel.R, pixel.G, pixel.B})
                *out++ = valueOf[byte];
        }
    }
    return tensor;
}

// The margin is the same on opposite sides, so a half turn needs no change and a quarter turn only
// swaps the axes.
SquarePlacement PlaceSquare(Vec2 size, Vec2 margin, float side, int rotation) {
    if (SwapsAxes(rotation)) {
        std::swap(size.X, size.Y);
        std::swap(margin.X, margin.Y);
    }
    return {{margin.X / size.X, margin.Y / size.Y}, {side / size.X, side / size.Y}, size};
}

// The result's y counts from the bottom while `v` runs downward, so the unturned case flips it.
// Inputs outside 0..1 give pixels outside the photo, which PixelRange clamps later.
Vec2 UprightNormalizedToRawPixel(Vec2 upright, int rotation, Vec2 photoSize) {
    const auto [u, v] = upright;
    const auto [lastColumn, lastRow] = photoSize - Vec2::One;
    switch (rotation) {
    case 90:
        return {lastColumn * v, lastRow * (1 - u)};
    case 180:
        return {lastColumn * (1 - u), lastRow * v};
    case 270:
        return {lastColumn * (1 - v), lastRow * u};
    default:
        return {lastColumn * u, lastRow * (1 - v)};
    }
}

// Decodes each anchor that scores high enough into a box in fractions of the input, then keeps the
// first that GreedyNms returns.
std::optional<Candidate> BestCandidate(const IQuorvaneInference::BlazeFaceOutput& output,
                                       std::span<const Vec2> anchors) {
    const std::size_t rowLength = output.Regressors.size() / AnchorCount;
    // An empty output divides evenly too, but its row length of 0 is caught by the second test.
    if (output.Regressors.size() % AnchorCount != 0 || rowLength < BoxValues || output.Scores.size() < AnchorCount)
        return std::nullopt;

    const auto rowOf = [&](std::size_t anchor) {
        return std::span(output.Regressors).subspan(anchor * rowLength, rowLength);
    };
    std::vector<ScoredBox> boxes;
    // Rejected anchors leave gaps, so a box's index is not its anchor's; this leads back from one
    // to the other.
    std::vector<std::size_t> anchorOfBox;
    for (std::size_t n = 0; n < AnchorCount; ++n) {
        const float probability = 1 / (1 + Exp(-Clamp(output.Scores[n], -MaxLogit, MaxLogit)));
        if (probability < BlazeFaceDetector::ScoreThreshold)
            continue;
        const std::span<const float> row = rowOf(n);
        // Regressors are in input pixels, relative to the anchor. An anchor at 0.53125 lies at
        // pixel 68; with an offset of -4 and a size of 32, the box runs from 48 to 80, or 0.375 to
        // 0.625 of the input.
        const Vec2 center = anchors[n] * InputSize + Vec2(row[0], row[1]);
        const Vec2 size(row[2], row[3]);
        if (!center.IsFinite() || !size.IsFinite() || size.X <= 0 || size.Y <= 0)
            continue;
        boxes.push_back({(center - size * 0.5f) / InputSize, (center + size * 0.5f) / InputSize, probability});
        anchorOfBox.push_back(n);
    }
    if (boxes.empty())
        return std::nullopt;

    // front() needs a non-empty list, so the case of no boxes has to return first.
    const int best = GreedyNms(boxes, BlazeFaceDetector::NmsIouThresh).front();
    return Candidate{boxes[best], anchors[anchorOfBox[best]], rowOf(anchorOfBox[best])};
}

bool CheckEyeKeypoints(const Candidate& face, const SquarePlacement& placement, Vec2 uprightMin, Vec2 uprightMax) {
    if (face.Regressors.size() < BoxAndKeypointValues)
        return false;

    const auto keypointAt = [&](std::size_t index) {
        const Vec2 offset(face.Regressors[index], face.Regressors[index + 1]);
        // Decoded just as the box's centre is, from the same anchor, so that eyes and box can be
        // compared in one frame.
        return placement.UprightFromInput((face.Anchor * InputSize + offset) / InputSize);
    };
    const Vec2 size = uprightMax - uprightMin;
    const Vec2 low = uprightMin - EyeBoxMargin * size;
    const Vec2 high(uprightMax.X + EyeBoxMargin * size.X, uprightMin.Y + LowestEyeLevel * size.Y);
    // A NaN coordinate fails every comparison, and so counts as out of place.
    const auto isInPlace = [&](Vec2 eye) { return eye.X > low.X && eye.X < high.X && eye.Y > low.Y && eye.Y < high.Y; };

    const Vec2 a = keypointAt(BoxValues);
    const Vec2 b = keypointAt(BoxValues + 2);
    // Fractions of the two axes differ in length unless the photo is square, so the distance is
    // measured in pixels. Which eye is to the left is not checked.
    const float distancePx =
        Vec2((b.X - a.X) * placement.UprightSize.X, (b.Y - a.Y) * placement.UprightSize.Y).Magnitude();
    const float boxWidthPx = Max(size.X * placement.UprightSize.X, 1.0f);
    return isInPlace(a) && isInPlace(b) && distancePx >= Max(MinEyeDistancePx, MinEyeDistance * boxWidthPx) &&
           distancePx <= MaxEyeDistance * boxWidthPx;
}

/// The start and length of the whole pixels between two coordinates, within [0, limit].
std::pair<int, int> PixelRange(float a, float b, int limit) {
    // The ends come in either order, since a turn can reverse an axis. With a limit of 100, 150.2
    // and 20.4 give start 20 and length 80; a range wholly outside gives length 0.
    const int low = std::clamp(RoundToInt(std::min(a, b)), 0, limit);
    const int high = std::clamp(RoundToInt(std::max(a, b)), 0, limit);
    return {low, high - low};
}

} // namespace

BlazeFaceDetector::BlazeFaceDetector(IQuorvaneInference* runner) : _runner(runner), _anchors(GenerateAnchors()) {}

std::vector<float> BlazeFaceDetector::InputOf(const FaceImage& photo, int videoRotationAngle) {
    if (!photo.IsValid())
        return {};
    const int side = Min(photo.Width(), photo.Height());
    const Vec2 margin = Vec2(photo.Width() - side, photo.Height() - side) * 0.5f;
    // The square is cut from the stored photo before any turn; being centred, it covers the same
    // part of the photo whichever way that is turned.
    const FaceImage square = ImageUtils::ResizeBilinear(photo, {TruncToInt(margin.X), TruncToInt(margin.Y), side, side},
                                                        {InputSize, InputSize});
    return BuildTensor(square, NormalizeRotation(videoRotationAngle));
}

std::optional<BlazeFaceDetector::Detection> BlazeFaceDetector::TryDetectBbox(const FaceImage& photo,
                                                                             int videoRotationAngle) {
    // No input is made for a network that is not there.
    return TryDetectBbox(photo, videoRotationAngle,
                         IsReady() ? InputOf(photo, videoRotationAngle) : std::vector<float>());
}

std::optional<BlazeFaceDetector::Detection>
BlazeFaceDetector::TryDetectBbox(const FaceImage& photo, int videoRotationAngle, std::vector<float> input) {
    // Cleared before any early return, so that a failed call does not leave the previous photo's
    // answer behind.
    _lastDetectionEyesOk = false;
    if (!IsReady() || !photo.IsValid())
        return std::nullopt;

    const int rotation = NormalizeRotation(videoRotationAngle);
    const int side = Min(photo.Width(), photo.Height());
    const Vec2 photoSize(photo.Width(), photo.Height());
    const Vec2 margin = Vec2(photo.Width() - side, photo.Height() - side) * 0.5f;
    const auto output = _runner->RunBlazeFace(std::move(input));
    // `face` views the regressors held by `output`, which must therefore stay alive until the eyes
    // are checked.
    const auto face = output ? BestCandidate(*output, _anchors) : std::nullopt;
    if (!face)
        return std::nullopt;

    const SquarePlacement placement = PlaceSquare(photoSize, margin, side, rotation);
    const Vec2 uprightMin = placement.UprightFromInput(face->InputBox.Min);
    const Vec2 uprightMax = placement.UprightFromInput(face->InputBox.Max);
    // Misplaced eyes do not reject the detection; they only set this flag. It is set before the
    // box is clamped, so it can be true even when the call returns nothing.
    _lastDetectionEyesOk = CheckEyeKeypoints(*face, placement, uprightMin, uprightMax);

    const Vec2 corner = UprightNormalizedToRawPixel(uprightMin, rotation, photoSize);
    const Vec2 opposite = UprightNormalizedToRawPixel(uprightMax, rotation, photoSize);
    const auto [left, width] = PixelRange(corner.X, opposite.X, photo.Width());
    const auto [bottom, height] = PixelRange(corner.Y, opposite.Y, photo.Height());
    // A box that lies outside the photo, or rounds to no pixels, is dropped here, which keeps a
    // returned Bbox from being empty.
    if (width <= 0 || height <= 0)
        return std::nullopt;
    return Detection{{left, bottom, width, height}, face->InputBox.Score};
}

} // namespace quorvane
