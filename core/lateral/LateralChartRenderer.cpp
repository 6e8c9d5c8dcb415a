// Lays out and paints the profile chart.
#include "core/lateral/LateralChartRenderer.h"

#include "core/image/MathHelpers.h"
#include "core/render/FaceRenderer.h"

#include <algorithm>

namespace quorvane::LateralChartRenderer {
namespace {

using namespace FaceRenderer;
using MathHelpers::RoundToInt;

// Paints the chart straight into the crop's own pixels, back to front: white panel, profile line,
// landmark dots with labels, then the legend. One mapping places both line and landmarks, so they
// stay aligned; it moves x into the panel and turns top-down rows into the bottom-up rows used for
// drawing. Nothing is scaled, so one crop pixel stays one chart pixel.
constexpr Rgba32 White{255, 255, 255, 255};
constexpr Rgba32 Black{0, 0, 0, 255};
constexpr Rgba32 LandmarkDot{20, 160, 20, 255};
constexpr int LineThickness = 3;
constexpr int FrameThickness = 2;
constexpr int DotRadius = 6;
constexpr int LabelTextScale = 2;
constexpr int LabelGap = 12;
constexpr int PanelLeftPad = 25;
constexpr int PanelRightPad = 220;
constexpr int PanelMaxDataWidth = 512;

/// Draws a text that starts at `start` and is centred on its row.
void DrawLabel(FaceImage& image, Vec2i start, std::string_view text) {
    const int height = GetTextSize(text, LabelTextScale).Y;
    DrawText(image, {start.X, start.Y - height / 2}, text, Black, LabelTextScale, false);
}

// Everything is laid out from the panel's left edge: the sample line starts 10 + 8 = 18 pixels in
// and the text 24 + 8 further, at 50. The height follows from the text, with 8 pixels of padding
// above and below.
void DrawLegend(FaceImage& image, int panelXOffset) {
    constexpr std::string_view text = "Sagittal Profile";
    constexpr int margin = 10, padding = 8, sampleLength = 24;
    const Vec2i textSize = GetTextSize(text, LabelTextScale);
    const int boxHeight = textSize.Y + 2 * padding;
    const int sampleX = panelXOffset + margin + padding;
    const int textX = sampleX + sampleLength + padding;
    const Vec2i topRight(textX + textSize.X + padding, image.Height() - 1 - margin);
    // Rows count upward here, so the bottom is the top minus the height.
    const Vec2i bottomLeft(panelXOffset + margin, topRight.Y - boxHeight);
    const int row = bottomLeft.Y + boxHeight / 2;

    DrawRect(image, bottomLeft, topRight, White, FrameThickness, true, 0.8f);
    DrawRect(image, bottomLeft, topRight, Black, FrameThickness, false, 1);
    DrawLine(image, {sampleX, row}, {sampleX + sampleLength, row}, Black, LineThickness);
    DrawLabel(image, {textX, row}, text);
}

} // namespace

void Overlay(FaceImage& image, const LateralAnalyzer::Result& result) {
    if (!image.IsValid() || result.SagittalX.empty())
        return;

    const float minX = std::ranges::min(result.SagittalX);
    // A profile 200 pixels wide asks for 200 + 25 + 220 = 445 pixels, so in a crop 1024 wide the
    // panel starts at column 579. The cap of 512 + 25 = 537 means that a profile wider than 292
    // eats into the room on the right.
    const int wantedWidth = RoundToInt(std::ranges::max(result.SagittalX) - minX) + PanelLeftPad + PanelRightPad;
    const int left = image.Width() - std::min({wantedWidth, PanelMaxDataWidth + PanelLeftPad, image.Width()});
    const int topRow = image.Height() - 1;
    DrawRect(image, {left, 0}, {image.Width() - 1, topRow}, White, FrameThickness, true, 1);

    const auto bufferFromCrop = [=](Vec2 point) {
        // In a crop 1024 high, row 0 maps to 1023 and row 1023 to 0. Rows outside the image are
        // clamped to its edge; columns are not clamped.
        return Vec2i(left + PanelLeftPad + RoundToInt(point.X - minX),
                     std::clamp(topRow - RoundToInt(point.Y), 0, topRow));
    };
    const auto profilePoint = [&](std::size_t i) { return bufferFromCrop({result.SagittalX[i], result.SagittalY[i]}); };
    // Starting at 1 joins each point to the one before it, so a profile of a single point draws no
    // line.
    for (std::size_t i = 1; i < std::min(result.SagittalX.size(), result.SagittalY.size()); ++i)
        DrawLine(image, profilePoint(i - 1), profilePoint(i), Black, LineThickness);

    for (std::size_t i = 0; i < std::min(result.LateralLandmarks.size(), LandmarkNames.size()); ++i) {
        const Vec2 landmark = result.LateralLandmarks[i];
        // Landmarks that could not be placed are (-1, -1). Skipping them by index keeps the others
        // matched with their names.
        if (landmark.X < 0 || landmark.Y < 0)
            continue;
        const Vec2i dot = bufferFromCrop(landmark);
        DrawCircle(image, dot, LandmarkDot, DotRadius);
        DrawLabel(image, {dot.X + DotRadius + LabelGap, dot.Y}, LandmarkNames[i]);
    }
    DrawLegend(image, left);
}

} // namespace quorvane::LateralChartRenderer
