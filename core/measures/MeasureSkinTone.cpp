// Samples both cheeks and draws the swatch of their colour.
#include "core/measures/MeasureSkinTone.h"

#include "core/face/QuorvaneConstants.h"
#include "core/image/ColorUtils.h"
#include "core/image/ImageUtils.h"
#include "core/image/LandmarkLayout.h"
#include "core/image/MathHelpers.h"
#include "core/measures/FaceMeasureContext.h"
#include "core/render/FaceRenderer.h"

#include <algorithm>
#include <array>
#include <optional>

namespace quorvane {
namespace {

using namespace MathHelpers;
using namespace LandmarkLayout;

// Averages the pixels of two cheek patches into one colour, converts it to HSV and returns whole
// numbers for hue, saturation and brightness. If a landmark is lacking or either patch is empty
// there is no colour, and Calc returns no values and draws nothing. The swatch is laid out in rows
// counted from the top and flipped only when its rectangles are drawn. These are the landmarks
// that the patches index, so the list must grow with them.
constexpr std::array RequiredLandmarks{RightJawHigh, RightJawLow, LeftJawHigh, RightNoseWing, LeftNoseWing};
/// As a share of the image's side.
constexpr float SwatchMargin = 0.02f;
/// As a share of the image's area.
constexpr float SwatchArea = 0.025f;
constexpr int SwatchLineGap = 5;

/// Each patch reaches from the jaw line to a wing of the nose.
std::optional<Rgba32> MeanCheekColor(const FaceMeasureContext& ctx) {
    const std::vector<Vec2>& lm = ctx.Landmarks();
    // The highest index decides for all of them; ssize keeps the comparison signed.
    if (std::ranges::max(RequiredLandmarks) >= std::ssize(lm))
        return std::nullopt;
    std::vector<Rgba32> pixels = ctx.SampleRectangleTopLeft({lm[RightJawLow].X, lm[RightJawHigh].Y}, lm[RightNoseWing]);
    const std::vector<Rgba32> leftCheek =
        ctx.SampleRectangleTopLeft({lm[LeftJawHigh].X, lm[LeftNoseWing].Y}, {lm[LeftNoseWing].X, lm[LeftJawHigh].Y});
    // One cheek alone is not accepted as a result.
    if (pixels.empty() || leftCheek.empty())
        return std::nullopt;
    // Pooling before averaging weighs a patch by its size: 300 pixels against 100 count three to
    // one.
    pixels.insert(pixels.end(), leftCheek.begin(), leftCheek.end());
    return ImageUtils::AverageColor(pixels);
}

void DrawRectTopLeft(FaceMeasureContext& ctx, Vec2i topLeft, Vec2i bottomRight, Rgba32 color, bool filled) {
    // DrawRect gets rows counted from the bottom, so the two Y values also trade places. In an
    // image 1000 high, rows 20 to 178 from the top become 821 to 979.
    const int topRow = ctx.Height() - 1;
    FaceRenderer::DrawRect(ctx.ToImage(), {topLeft.X, topRow - bottomRight.Y}, {bottomRight.X, topRow - topLeft.Y},
                           color, 2, filled, 1);
}

/// A square in the top-right corner with the lines centred in it.
void DrawSwatch(FaceMeasureContext& ctx, Rgba32 color, const std::array<std::string, 3>& lines) {
    const Vec2 imageSize(ctx.Width(), ctx.Height());
    // The side follows the image's area: 1000 by 1000 gives the root of 25000, cut to 158, and a
    // left edge at 1000 - 20 - 158 = 822.
    const int side = TruncToInt(Sqrt(imageSize.X * imageSize.Y * SwatchArea));
    const Vec2i topLeft(ctx.Width() - TruncToInt(imageSize.X * SwatchMargin) - side,
                        TruncToInt(imageSize.Y * SwatchMargin));
    const Vec2i bottomRight(topLeft.X + side, topLeft.Y + side);
    DrawRectTopLeft(ctx, topLeft, bottomRight, color, true);
    // Drawn after the fill so that the outline stays visible.
    DrawRectTopLeft(ctx, topLeft, bottomRight, QuorvaneConstants::FillColorBlack, false);

    const auto sizeOf = [](const std::string& line) {
        return FaceRenderer::GetTextSize(line, FaceRenderer::TEXT_SIZE_MEASURE);
    };
    const int pitch = sizeOf(lines[0]).Y + SwatchLineGap;
    // No gap follows the last line, hence the subtraction. With side 158, top 20 and text 15 high,
    // the pitch is 20, the block 55, and y starts at 20 + 103 / 2 = 71.
    int y = topLeft.Y + (side - (static_cast<int>(lines.size()) * pitch - SwatchLineGap)) / 2;
    for (const std::string& line : lines) {
        const int x = topLeft.X + (side - sizeOf(line).X) / 2;
        ctx.DrawImageText(Vec2(x, y), line, FaceMeasureContext::LabelColor);
        y += pitch;
    }
}

} // namespace

MeasureSkinTone::MeasureSkinTone() : FaceMeasureBase(Views::Frontal, {{"hue"}, {"sat"}, {"brightness"}}) {}

MeasureValues MeasureSkinTone::Calc(FaceMeasureContext& ctx, bool render) const {
    const auto color = MeanCheekColor(ctx);
    if (!color)
        return {};
    // The channels are scaled to 0..1 first. An RGB of 210, 160, 130 ends as hue 22, saturation 38
    // and brightness 82, as fractions are cut off and not rounded.
    const ColorUtils::Hsv hsv = ColorUtils::RgbToHsv(color->R / 255.0f, color->G / 255.0f, color->B / 255.0f);
    const int hue = TruncToInt(hsv.Hue * 360);
    const int saturation = TruncToInt(hsv.Saturation * 100);
    const int brightness = TruncToInt(hsv.Value * 100);

    // A single enabled item brings up the whole swatch with all three lines.
    if (render && std::ranges::any_of(Items, &MeasureItemInfo::Enabled))
        DrawSwatch(ctx, *color,
                   {"HUE: " + std::to_string(hue), "SAT: " + std::to_string(saturation),
                    "BRT: " + std::to_string(brightness)});
    return {{"hue", static_cast<double>(hue)},
            {"sat", static_cast<double>(saturation)},
            {"brightness", static_cast<double>(brightness)}};
}

} // namespace quorvane
