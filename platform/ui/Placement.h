// Where an object lies in its parent, and its colour. Lengths are canvas units; y grows upward.
#pragma once

#include "platform/system/Geometry.h"

namespace quorvane::ui {

using platform::Point;
using platform::Rect;

/// Components from 0 to 1.
struct Color {
    float R = 0;
    float G = 0;
    float B = 0;
    float A = 1;

    [[nodiscard]] constexpr Color WithAlpha(float alpha) const { return {R, G, B, alpha}; }
    friend bool operator==(Color, Color) = default;
};

constexpr Color Grey(float level) {
    return {level, level, level};
}
inline constexpr Color Black = Grey(0);
inline constexpr Color White = Grey(1);
inline constexpr Color Clear = Black.WithAlpha(0);

/// Points of a rectangle as fractions of it: anchors, pivots and text alignments.
inline constexpr Point TopLeft{0, 1};
inline constexpr Point TopCentre{0.5f, 1};
inline constexpr Point TopRight{1, 1};
inline constexpr Point MiddleLeft{0, 0.5f};
inline constexpr Point Centre{0.5f, 0.5f};
inline constexpr Point MiddleRight{1, 0.5f};
inline constexpr Point BottomLeft{0, 0};
inline constexpr Point BottomCentre{0.5f, 0};
inline constexpr Point BottomRight{1, 0};

/// Distances inward from the edges of a rectangle.
struct Insets {
    float Left = 0;
    float Bottom = 0;
    float Right = 0;
    float Top = 0;
};

/// The default fills the parent.
struct Placement {
    /// The anchor box, as fractions of the parent; equal corners anchor to one point.
    Point AnchorMin = BottomLeft;
    Point AnchorMax = TopRight;
    /// The point of the object itself that is positioned, and about which it is scaled and turned.
    Point Pivot = Centre;
    /// The pivot's offset from the same fraction of the anchor box.
    Point Position;
    /// Added to the size of the anchor box.
    Point Size;

    /// The object's own `corner` lies `offset` from the same corner of the parent.
    static constexpr Placement At(Point corner, Point offset, Point size) {
        return {corner, corner, corner, offset, size};
    }
    /// Fills the anchor box less the insets.
    static constexpr Placement Box(Point anchorMin, Point anchorMax, Insets in = {}) {
        return {anchorMin,
                anchorMax,
                Centre,
                {(in.Left - in.Right) / 2, (in.Bottom - in.Top) / 2},
                {-in.Left - in.Right, -in.Bottom - in.Top}};
    }
    /// Fills the parent less the insets.
    static constexpr Placement Fill(Insets in = {}) { return Box(BottomLeft, TopRight, in); }
    /// A band across the parent, `below` its top edge and `sideMargin` in from both sides.
    static constexpr Placement AlongTop(float below, float height, float sideMargin = 0) {
        return {TopLeft, TopRight, TopCentre, {0, -below}, {-2 * sideMargin, height}};
    }
    /// A band across the parent on its bottom edge.
    static constexpr Placement AlongBottom(float height) {
        return {BottomLeft, BottomRight, BottomCentre, {}, {0, height}};
    }
    /// A band across the parent whose middle lies `above` the parent's.
    static constexpr Placement AcrossMiddle(float above, float height) {
        return {MiddleLeft, MiddleRight, Centre, {0, above}, {0, height}};
    }
    /// Exactly this rectangle, measured from the parent's bottom-left corner.
    static constexpr Placement Exactly(Rect rect) { return At(BottomLeft, {rect.X, rect.Y}, rect.Size()); }

    [[nodiscard]] constexpr Point SizeIn(Point parentSize) const { return (AnchorMax - AnchorMin) * parentSize + Size; }

    /// The rectangle of an object of that size, from the parent's bottom-left corner.
    [[nodiscard]] constexpr Rect RectIn(Point parentSize, Point size) const {
        const Point corner = (AnchorMin + (AnchorMax - AnchorMin) * Pivot) * parentSize + Position - Pivot * size;
        return {corner.X, corner.Y, size.X, size.Y};
    }
    [[nodiscard]] constexpr Rect RectIn(Point parentSize) const { return RectIn(parentSize, SizeIn(parentSize)); }

    friend bool operator==(const Placement&, const Placement&) = default;
};

} // namespace quorvane::ui
