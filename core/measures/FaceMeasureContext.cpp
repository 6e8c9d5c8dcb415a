// The context's state, measuring and drawing: top-left positions become the renderer's buffer coordinates here.
#include "core/measures/FaceMeasureContext.h"

#include "core/face/PupilScale.h"
#include "core/image/MathHelpers.h"
#include "core/image/NumberFormat.h"
#include "core/measures/QuorvaneMeasures.h"
#include "core/render/FaceRenderer.h"

#include <algorithm>
#include <cmath>

namespace quorvane {
namespace {

using MathHelpers::RoundToInt;

// Runs measures over one image and gives them the means to measure and draw. Analyze calls each
// enabled measure, which calls back into Measure, MeasurePolygon or MeasureCurve; these scale
// pixels to millimetres and draw only when asked. Drawing goes through ToImage, which sets the
// undrawn pixels aside before the first change so that later sampling is not disturbed by
// annotations. Positions stay top-left until the calls to the renderer, whose rows count from the
// bottom.
constexpr Rgba32 PolygonColor{0, 100, 255, 255};
constexpr float LabelOffsetX = 15;
constexpr float LabelRise = 20;

Rgba32 OrDefault(Rgba32 color, Rgba32 fallback) {
    return color.A == 0 ? fallback : color;
}

// Has to use the same text size as DrawImageText, or labels would shift vertically.
int TextHeight(std::string_view text) {
    return FaceRenderer::GetTextSize(text, FaceRenderer::TEXT_SIZE_MEASURE).Y;
}

std::string LengthLabel(float mm) {
    return NumberFormat::Fixed(mm, 2) + "mm";
}

// The flipped flag matters only for a lateral pose.
std::string_view PoseCaption(FacePose pose, bool flipped) {
    if (pose == FacePose::Lateral)
        return flipped ? "Lateral (right)" : "Lateral (left)";
    return pose == FacePose::Quarter ? "Quarter" : "Frontal";
}

} // namespace

FaceMeasureContext::FaceMeasureContext(FaceImage photo, std::vector<Vec2> landmarks, float pix2mm, bool isLateral,
                                       std::vector<Vec2> lateralLandmarks, std::vector<float> headPose, FacePose pose,
                                       bool flipped)
    : _image(std::move(photo)), _landmarks(std::move(landmarks)), _pix2mm(pix2mm), _isLateral(isLateral),
      _lateralLandmarks(std::move(lateralLandmarks)), _headPose(std::move(headPose)), _pose(pose), _flipped(flipped) {}

// The landmarks are copied, not moved, into the delegated call: the scale is computed from them in
// the same argument list, whose evaluation order is unspecified, and a move could empty them
// first.
FaceMeasureContext::FaceMeasureContext(FaceImage photo, const std::vector<Vec2>& landmarks)
    : FaceMeasureContext(std::move(photo), landmarks, ComputePix2mmFromLandmarks(landmarks), false, {}, {},
                         FacePose::Frontal, false) {}

float FaceMeasureContext::ComputePix2mmFromLandmarks(std::span<const Vec2> landmarks) {
    return Pix2mmFromPupillaryDistance(ComputePupillaryDistance(landmarks));
}

bool FaceMeasureContext::HasAllLandmarks() const {
    return _landmarks.size() >= QuorvaneConstants::LmCount;
}

FaceImage& FaceMeasureContext::ToImage() {
    // Taken once only. A later clone would already contain drawings.
    if (!_undrawn)
        _undrawn = _image.Clone();
    return _image;
}

void FaceMeasureContext::DrawOnCopy() {
    // The clone is made before the exchange, so the given pixels become the undrawn ones and the
    // clone the live image. As _undrawn is now set, ToImage makes no second copy.
    _undrawn = std::exchange(_image, _image.Clone());
}

int FaceMeasureContext::BLY(float topLeftY) const {
    // In an image 1024 high, y 0 becomes row 1023 and y 1023 becomes row 0. The flip comes before
    // the rounding.
    return RoundToInt(static_cast<float>(Height() - 1) - topLeftY);
}

Vec2i FaceMeasureContext::BufferPoint(Vec2 topLeft) const {
    return {RoundToInt(topLeft.X), BLY(topLeft.Y)};
}

void FaceMeasureContext::AddHeader(std::string label) {
    TextLines.push_back(std::move(label));
}

void FaceMeasureContext::AddValue(std::string_view text) {
    TextLines.push_back(std::string("  ").append(text));
}

void FaceMeasureContext::AddSpacer() {
    TextLines.emplace_back();
}

// Unlike the one-argument overload this adds no statistics line, and Analyze does not merge these
// values into its result.
void FaceMeasureContext::AddValue(std::string_view key, double value) {
    Values.Set(key, value);
}

float FaceMeasureContext::Measure(Vec2 pt1, Vec2 pt2, bool render, Rgba32 color, std::string_view dir) {
    // Uses the unrounded positions, while the arrow is drawn between whole pixels. 100 pixels at
    // 0.25 mm per pixel give 25 mm; a NaN scale gives NaN.
    const float mm = Vec2::Distance(pt1, pt2) * _pix2mm;
    if (render) {
        DrawArrow(pt1, pt2, OrDefault(color, MeasureColor), FaceRenderer::ARROW_THICKNESS, true, true);
        if (!dir.empty())
            DrawImageText(CalcMeasureLabelPos(pt1, pt2, dir), LengthLabel(mm), LabelColor);
    }
    return mm;
}

// For pt1 (100, 200) and pt2 (300, 240) the middle is (200, 220). The label then starts at (215,
// 220) for "r", (315, 240) for "s", (115, 200) for "a" and (115, 220) otherwise.
Vec2 FaceMeasureContext::CalcMeasureLabelPos(Vec2 pt1, Vec2 pt2, std::string_view dir) {
    const Vec2 middle = (pt1 + pt2) * 0.5f;
    if (dir == "r")
        return {middle.X + LabelOffsetX, middle.Y};
    if (dir == "s")
        return {pt2.X + LabelOffsetX, pt2.Y};
    if (dir == "a")
        return {std::min(pt1.X, pt2.X) + LabelOffsetX, middle.Y - LabelRise};
    return {pt1.X + LabelOffsetX, middle.Y};
}

float FaceMeasureContext::MeasurePolygon(std::span<const Vec2> contour, bool render, Rgba32 color, float alpha) {
    std::vector<Vec2i> bufferContour(contour.size());
    std::ranges::transform(contour, bufferContour.begin(), [this](Vec2 point) { return BufferPoint(point); });
    // Without rendering it passes _image directly, because ToImage would make the undrawn copy for
    // nothing.
    const float area = FaceRenderer::MeasurePolygon(render ? ToImage() : _image, bufferContour, render,
                                                    OrDefault(color, PolygonColor), alpha);
    // An area needs the scale twice: 400 square pixels at 0.25 mm per pixel are 25 square
    // millimetres.
    return _pix2mm * (area * _pix2mm);
}

int FaceMeasureContext::FindClosestIndex(Vec2 point, std::span<const float> xs, std::span<const float> ys, int n) {
    int closest = 0;
    float smallest = HUGE_VALF;
    for (int i = 0; i < n; ++i) {
        // The strict comparison keeps the first of equally near points, and a point with a NaN
        // distance is never chosen.
        if (const float squared = (Vec2(xs[i], ys[i]) - point).SqrMagnitude(); squared < smallest) {
            smallest = squared;
            closest = i;
        }
    }
    return closest;
}

float FaceMeasureContext::MeasureCurve(Vec2 pt1, Vec2 pt2, std::span<const float> sagittalX,
                                       std::span<const float> sagittalY, Rgba32 color, int thickness, bool render,
                                       std::string_view dir) {
    const int n = static_cast<int>(std::min(sagittalX.size(), sagittalY.size()));
    if (n == 0)
        return 0;

    // Sorting the indices makes the order of pt1 and pt2 irrelevant. The braces matter: this
    // overload of minmax returns values, whereas the two-argument one would return references to
    // temporaries that are gone after this line.
    const auto [first, last] =
        std::minmax({FindClosestIndex(pt1, sagittalX, sagittalY, n), FindClosestIndex(pt2, sagittalX, sagittalY, n)});
    std::vector<Vec2> segment;
    float length = 0;
    for (int i = first; i <= last; ++i) {
        const Vec2 point(sagittalX[i], sagittalY[i]);
        // Sums the steps along the line: (0, 0), (3, 4), (3, 10) give 5 + 6 = 11 pixels. If both
        // ends meet the same point, the length stays 0.
        if (!segment.empty())
            length += Vec2::Distance(segment.back(), point);
        segment.push_back(point);
    }

    const float mm = length * _pix2mm;
    if (render) {
        DrawCurve(segment, OrDefault(color, MeasureColor), thickness);
        const Vec2 offset(dir == "r" ? LabelOffsetX : -LabelOffsetX, 0);
        // The segment holds at least one point because first never exceeds last. The label sits at
        // the middle point by count, not by length.
        DrawImageText(segment[segment.size() / 2] + offset, LengthLabel(mm), LabelColor);
    }
    return mm;
}

std::vector<Rgba32> FaceMeasureContext::SampleRectangleTopLeft(Vec2 topLeft, Vec2 bottomRight) const {
    const Vec2i a = BufferPoint(topLeft);
    const Vec2i b = BufferPoint(bottomRight);
    // The vertical flip swaps which corner has the lower row, hence the minimum and maximum. In an
    // image 1024 high, corners (10, 20) and (14, 22) give columns 10 to 14 and rows 1001 to 1004,
    // where the added 1 keeps the top row in.
    return FaceRenderer::SampleRectangle(_undrawn ? *_undrawn : _image, std::min(a.X, b.X), std::min(a.Y, b.Y),
                                         std::max(a.X, b.X), std::max(a.Y, b.Y) + 1);
}

std::optional<MeasureValues> FaceMeasureContext::Analyze(const MeasureList& measures, bool render) {
    // Only an empty list stops here. A partial one still reaches the measures, which check for
    // what they need.
    if (_landmarks.empty())
        return std::nullopt;
    MeasureValues merged;
    for (const auto& measure : measures)
        if (measure->Enabled)
            for (const auto& [name, value] : measure->Calc(*this, render))
                merged.Set(name, value);
    return merged;
}

std::optional<MeasureValues> FaceMeasureContext::Analyze(bool render) {
    return Analyze(QuorvaneMeasures::AllMeasures(), render);
}

void FaceMeasureContext::DrawCurve(std::span<const Vec2> segment, Rgba32 color, int thickness) {
    for (std::size_t i = 1; i < segment.size(); ++i)
        DrawLine(segment[i - 1], segment[i], color, thickness);
}

void FaceMeasureContext::DrawLine(Vec2 pt1, Vec2 pt2, Rgba32 color, int thickness) {
    FaceRenderer::DrawLine(ToImage(), BufferPoint(pt1), BufferPoint(pt2), color, thickness);
}

void FaceMeasureContext::DrawArrow(Vec2 pt1, Vec2 pt2, Rgba32 color, int thickness, bool arrowAtStart,
                                   bool arrowAtEnd) {
    FaceRenderer::DrawArrow(ToImage(), BufferPoint(pt1), BufferPoint(pt2), color, thickness, arrowAtStart, arrowAtEnd);
}

void FaceMeasureContext::DrawCircleAt(Vec2 pt, Rgba32 color, int radius) {
    FaceRenderer::DrawCircle(ToImage(), BufferPoint(pt), color, radius);
}

void FaceMeasureContext::DrawImageText(Vec2 topLeftPos, std::string_view text, Rgba32 color) {
    // Converts the text's top-left corner to its bottom-left one: with height 1024, y 50 and text
    // 20 high, the row is 1023 - 70 = 953.
    const Vec2i bottomLeft(RoundToInt(topLeftPos.X), Height() - 1 - (RoundToInt(topLeftPos.Y) + TextHeight(text)));
    FaceRenderer::DrawText(ToImage(), bottomLeft, text, color, FaceRenderer::TEXT_SIZE_MEASURE, true);
}

void FaceMeasureContext::WriteImageLabel(std::string_view text, Rgba32 color) {
    DrawImageText(Vec2(ImageLabelX, _imageLabelY), text, OrDefault(color, LabelColor));
    // Advances by two text heights, leaving a gap of one between labels. The position is shared by
    // all callers, so their order decides the order of the column.
    _imageLabelY += 2 * TextHeight(text);
}

void FaceMeasureContext::DrawStatic() {
    constexpr Vec2i margin(10, 20);
    const std::string_view caption = PoseCaption(_pose, _flipped);
    DrawImageText(Vec2(margin.X, Height() - TextHeight(caption) - margin.Y), caption, LabelColor);
}

} // namespace quorvane
