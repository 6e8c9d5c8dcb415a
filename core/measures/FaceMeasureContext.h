// What a measure sees of one analysed image, and the tools with which it measures, draws and reports.
#pragma once

#include "core/face/FacePose.h"
#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"
#include "core/measures/FaceMeasureBase.h"
#include "core/measures/MeasureValues.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane {

/// Serves one rendering of one image, on one thread. Positions are top-left pixels. It draws into the pixels it was
/// given, which it shares with the caller; with drawing off it neither changes nor copies them.
class FaceMeasureContext {
public:
    static constexpr Rgba32 MeasureColor{255, 215, 0, 255};
    static constexpr Rgba32 LineColor{200, 200, 200, 180};
    static constexpr Rgba32 LabelColor{255, 255, 255, 255};
    /// Asks Measure, MeasureCurve, MeasurePolygon and WriteImageLabel for their own colour, as any with alpha 0 does.
    static constexpr Rgba32 DefaultColor{0, 0, 0, 0};
    static constexpr int ImageLabelX = 20;

    /// The statistics, in the order in which the measures appended them.
    std::vector<std::string> TextLines;
    /// The values that measures chose to publish.
    MeasureValues Values;

    FaceMeasureContext(FaceImage photo, std::vector<Vec2> landmarks, float pix2mm, bool isLateral,
                       std::vector<Vec2> lateralLandmarks, std::vector<float> headPose, FacePose pose, bool flipped);
    /// A frontal face whose scale follows from its pupils.
    FaceMeasureContext(FaceImage photo, const std::vector<Vec2>& landmarks);

    /// Millimetres per pixel by the configured pupil distance; NaN without two distinct pupils.
    static float ComputePix2mmFromLandmarks(std::span<const Vec2> landmarks);

    int Width() const { return _image.Width(); }
    int Height() const { return _image.Height(); }
    const std::vector<Vec2>& Landmarks() const { return _landmarks; }
    /// Whether all 98 landmarks are there.
    bool HasAllLandmarks() const;
    /// Millimetres per pixel; NaN when no scale could be derived, 0 when the caller has none.
    float Pix2mm() const { return _pix2mm; }
    bool IsLateral() const { return _isLateral; }
    const std::vector<Vec2>& LateralLandmarks() const { return _lateralLandmarks; }
    /// Yaw, pitch and roll in degrees, or empty.
    const std::vector<float>& HeadPose() const { return _headPose; }
    FacePose Pose() const { return _pose; }
    bool Flipped() const { return _flipped; }

    /// The live, annotated image, to draw into or to show. The first access sets an undrawn copy aside for sampling.
    FaceImage& ToImage();
    std::span<Rgba32> Pixels() { return ToImage().Pixels(); }
    /// Before any drawing: from now on it draws on a copy and only reads the given pixels, as its undrawn ones. A
    /// caller that must keep its pixels thus needs no copy of its own.
    void DrawOnCopy();
    /// The buffer row of a top-left y.
    int BLY(float topLeftY) const;

    // Statistics

    void AddHeader(std::string label);
    /// Appends an indented line.
    void AddValue(std::string_view text);
    void AddSpacer();
    /// Publishes a value in Values.
    void AddValue(std::string_view key, double value);

    // Measuring

    /// The distance in millimetres, drawn as a double arrow. An empty `dir` leaves out the label.
    float Measure(Vec2 pt1, Vec2 pt2, bool render, Rgba32 color, std::string_view dir);
    /// The area in square millimetres of the contour rounded to whole pixels, drawn as a fill.
    float MeasurePolygon(std::span<const Vec2> contour, bool render, Rgba32 color, float alpha);
    /// The length in millimetres of the profile line between its points nearest to `pt1` and `pt2`. The label starts
    /// right of the curve for `dir` "r", else left of it.
    float MeasureCurve(Vec2 pt1, Vec2 pt2, std::span<const float> sagittalX, std::span<const float> sagittalY,
                       Rgba32 color, int thickness, bool render, std::string_view dir);
    /// The first of the `n` points that is nearest to `point`; 0 when there are none.
    static int FindClosestIndex(Vec2 point, std::span<const float> xs, std::span<const float> ys, int n);
    /// The undrawn pixels between two corners, without the right-most column.
    std::vector<Rgba32> SampleRectangleTopLeft(Vec2 topLeft, Vec2 bottomRight) const;

    /// Runs the enabled measures and merges their values; nothing when the context has no landmarks.
    [[nodiscard]] std::optional<MeasureValues> Analyze(const MeasureList& measures, bool render);
    /// Runs all fourteen measures.
    [[nodiscard]] std::optional<MeasureValues> Analyze(bool render);

    // Drawing

    void DrawCurve(std::span<const Vec2> segment, Rgba32 color, int thickness);
    void DrawLine(Vec2 pt1, Vec2 pt2, Rgba32 color, int thickness);
    void DrawArrow(Vec2 pt1, Vec2 pt2, Rgba32 color, int thickness, bool arrowAtStart, bool arrowAtEnd);
    void DrawCircleAt(Vec2 pt, Rgba32 color, int radius);
    /// Outlined text at the measurement text size.
    void DrawImageText(Vec2 topLeftPos, std::string_view text, Rgba32 color);
    /// The next line of the column of labels down the image's left edge.
    void WriteImageLabel(std::string_view text, Rgba32 color = DefaultColor);
    /// The top-left corner of a distance's label. By `dir`: "r" right of the middle, "s" right of `pt2`, "a" above the
    /// line; otherwise right of `pt1` at the middle's height.
    static Vec2 CalcMeasureLabelPos(Vec2 pt1, Vec2 pt2, std::string_view dir);
    /// The pose caption in the bottom-left corner.
    void DrawStatic();

    // Geometry

    /// The facial midline across the 1024 x 1024 crop; the image's centre line when landmarks are missing.
    std::pair<Vec2, Vec2> CalcBisect() const;
    /// The perpendicular bisector of a segment, clipped to the square [0, imgSize] and truncated to whole pixels.
    static std::pair<Vec2, Vec2> BisectingLine(int imgSize, int x1, int y1, int x2, int y2);
    /// The tilt of the pupil line, positive when the pupil on the image's right is the lower one.
    float CalcFaceRotationDeg() const;
    /// Where a ray leaves the image; 0 degrees points right, 90 down.
    [[nodiscard]] std::optional<Vec2> LineToEdge(Vec2 start, float angleDeg) const;
    /// The part of a polygon on one side of the line through `p1` and `p2`. Points on the line belong to both sides.
    static std::vector<Vec2> ClipPolygonToSide(std::span<const Vec2> polygon, Vec2 p1, Vec2 p2, bool imageLeft);
    /// The parts of a polygon left and right of a vertical line.
    static std::pair<std::vector<Vec2>, std::vector<Vec2>> SplitPolygonByX(std::span<const Vec2> poly, float midX);
    static double PolygonAreaPx(std::span<const Vec2> polygon);
    /// The smaller value over the larger; 1 where there is no such ratio.
    static float SymmetryRatio(float a, float b);

private:
    Vec2i BufferPoint(Vec2 topLeft) const;

    FaceImage _image;
    std::optional<FaceImage> _undrawn;
    std::vector<Vec2> _landmarks;
    float _pix2mm;
    bool _isLateral;
    std::vector<Vec2> _lateralLandmarks;
    std::vector<float> _headPose;
    FacePose _pose;
    bool _flipped;
    int _imageLabelY = 20;
};

} // namespace quorvane
