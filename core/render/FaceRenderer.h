// The software renderer that draws every annotation straight into an image's pixels.
#pragma once

#include "core/image/FaceImage.h"
#include "core/image/Vec2.h"

#include <span>
#include <string_view>
#include <vector>

/// Coordinates are buffer coordinates: x is the column, y the row counted from the bottom. Whatever falls outside the
/// image is skipped. Lines, discs and text write their colour unchanged, alpha included; fills blend R, G and B and
/// write alpha 255.
namespace quorvane::FaceRenderer {

enum class LandmarkDisplayMode { Off = 0, Lm = 1 };

inline constexpr int TEXT_SIZE_STATS = 32;
inline constexpr int ARROW_THICKNESS = 3;

// The settings are unguarded: write them only while nothing draws.
inline LandmarkDisplayMode DisplayMode = LandmarkDisplayMode::Off;
/// The font scale of measurement labels.
inline int TEXT_SIZE_MEASURE = 3;
/// The font scale of landmark numbers.
inline int NumberScale = 2;

inline constexpr Rgba32 ContourColor{25, 235, 50, 255};
inline constexpr Rgba32 EyebrowColor{35, 70, 255, 255};
inline constexpr Rgba32 NoseColor{245, 25, 230, 255};
inline constexpr Rgba32 EyeColor{255, 35, 35, 255};
inline constexpr Rgba32 OuterLipColor{20, 225, 225, 255};
inline constexpr Rgba32 InnerLipColor{235, 225, 25, 255};
inline constexpr Rgba32 NumberColor{255, 255, 255, 255};
inline constexpr Rgba32 NumberOutlineColor{20, 20, 20, 255};

/// Includes both ends. Each point is a disc of radius (thickness - 1) / 2, so thickness 1 and 2 look the same.
void DrawLine(FaceImage& image, Vec2i from, Vec2i to, Rgba32 color, int thickness);
/// Two strokes that run back from the tip by `length` along the line and by half of it to either side.
void DrawArrowHead(FaceImage& image, Vec2i tip, Vec2i tail, Rgba32 color, float length, int thickness);
void DrawArrow(FaceImage& image, Vec2i from, Vec2i to, Rgba32 color, int thickness, bool arrowAtStart, bool arrowAtEnd);
/// A filled disc.
void DrawCircle(FaceImage& image, Vec2i center, Rgba32 color, int radius);
/// Includes both corners. An outline uses `thickness`, a fill uses `alpha`.
void DrawRect(FaceImage& image, Vec2i bottomLeft, Vec2i topRight, Rgba32 color, int thickness, bool filled,
              float alpha);

/// Draws UTF-8 text in capitals of the 5 x 7 font; a character that the font lacks leaves a blank cell.
void DrawText(FaceImage& image, Vec2i bottomLeft, std::string_view text, Rgba32 color, int scale, bool outlined);
Vec2i GetTextSize(std::string_view text, int scale);

/// The polygon's area in square pixels; with `render` it is filled as well. 0 for fewer than three vertices.
float MeasurePolygon(FaceImage& image, std::span<const Vec2i> contour, bool render, Rgba32 color, float alpha);

/// The pixels of columns [left, right) and rows [bottom, top) that lie inside the image, bottom row first.
std::vector<Rgba32> SampleRectangle(const FaceImage& image, int left, int bottom, int right, int top);
/// Columns [x1, x2) of the row nearest to `y`; a negative `x2` means the row's end.
std::vector<Rgba32> ExtractHorizRow(const FaceImage& image, int y, int x1, int x2);

/// The numbered, colour-coded overlay of the 98 landmarks, which are given in top-left coordinates. Draws nothing
/// while DisplayMode is Off, or for fewer landmarks.
void DrawLandmarksOnto(FaceImage& image, std::span<const Vec2> landmarks);

} // namespace quorvane::FaceRenderer
