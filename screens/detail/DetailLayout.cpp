/*
 * Computes where the parts of the detail screen go, from the canvas metrics alone and without
 * keeping any state. Rectangles are in canvas units from the bottom-left corner, with y going up,
 * while controls get placements relative to an anchor of their parent. The panels follow one of
 * three arrangements: portrait, landscape, or a roomy landscape for videos. The transport controls
 * test the same metrics again, so panels and controls fit together only when both are computed
 * from the same metrics.
 */
#include "screens/detail/DetailLayout.h"

#include "screens/shell/UIScale.h"

#include <algorithm>
#include <cmath>

namespace quorvane::DetailLayout {

using ui::Placement;
using ui::Point;
using ui::Rect;

namespace {

constexpr float TransportHeight = 120;
constexpr float RoomyHeightThreshold = 650;
constexpr float ChartMinHeight = 170;
constexpr float RoomyMinImageUnits = 200;
/// The distances of the compact strip's controls, as on a phone, whose buttons are 56 units wide: the slider lies
/// between the label and the video tools where it has at least the least width.
constexpr float PhoneTransportButton = 56;
constexpr float CompactSliderFromLeft = 310;
constexpr float CompactSliderFromRight = 198;
constexpr float LeastSliderWidth = 120;

/// A rectangle by its edges; it is empty when they cross.
Rect Between(float left, float bottom, float right, float top) {
    return {left, bottom, std::max(right - left, 0.0f), std::max(top - bottom, 0.0f)};
}

int FontSize(float size, int least = 10) {
    return std::max(static_cast<int>(std::lrint(size)), least);
}

// The square image stands at the top left below the top bar, with the statistics to its right. The
// chart runs across the full width below, and the transport strip lies at the bottom.
Panels RoomyVideoLayout(const Metrics& m) {
    constexpr float MinImageSide = 120;
    constexpr float MinSettingsWidth = 460;
    const float top = m.Height - m.TopBarHeight();
    const float strip = m.TransportStripHeight();
    // The chart gets 32% of the height but no less than its minimum: 320 units of 1000, and 170
    // from about 531 downwards.
    const float chartTop = strip + std::max(0.32f * m.Height, ChartMinHeight);
    const float side = std::max(top - chartTop, MinImageSide);
    // The chart ends at the image's lower edge, not at chartTop. The two agree until the least
    // image side applies, and then the chart gives way to the image.
    return {.Viewport = {0, top - side, side, side},
            .Statistics = Between(side, chartTop, m.Width, top),
            .Chart = Between(0, strip, m.Width, top - side),
            .Settings = {0, 0, std::max(side, MinSettingsWidth), m.Height},
            .Transport = {0, 0, m.Width, strip}};
}

// The image is a square of the full height at the left, and everything else shares the width
// beside it. Statistics and chart have the same rectangle, and the settings cover the image.
Panels LandscapeLayout(const Metrics& m, bool video) {
    const Rect image{0, 0, m.Height, m.Height};
    const Rect strip{image.Right(), m.ActionZoneHeight(), m.Width - image.Right(), m.CompactStripHeight()};
    const Rect statistics = Between(image.Right(), video ? strip.Top() : 0, m.Width, m.Height);
    return {.Viewport = image, .Statistics = statistics, .Chart = statistics, .Settings = image, .Transport = strip};
}

// On a canvas of 1080 by 1920 the image starts at 840 and the strip fills 720 to 840. The
// statistics reach from 200 up to 720 for a video, or up to 840 for a photo, which has no strip.
Panels PortraitLayout(const Metrics& m, bool video) {
    constexpr float ActionZoneHeight = 200;
    const Rect image{0, m.Height - m.Width, m.Width, m.Width};
    const Rect strip{0, image.Y - TransportHeight, m.Width, TransportHeight};
    const Rect statistics = Between(0, ActionZoneHeight, m.Width, video ? strip.Y : image.Y);
    return {.Viewport = image, .Statistics = statistics, .Chart = statistics, .Settings = image, .Transport = strip};
}

Point ActionButtonSize(const Metrics& m) {
    const float side = m.Landscape() ? m.ActionBtnSize() : 120;
    return {side, side};
}

/// Above and below a button in the top bar.
float TopBarMargin(const Metrics& m) {
    return (m.TopBarHeight() - m.ActionBtnSize()) / 2;
}

/// `above` the middle of the strip.
Placement FromLeft(float distance, Point size, float above = 0) {
    return Placement::At(ui::MiddleLeft, {distance, above}, size);
}

Placement FromRight(float distance, Point size, float above = 0) {
    return Placement::At(ui::MiddleRight, {-distance, above}, size);
}

// Both anchors lie on the middle line, so the negative insets give the slider its height. A half
// height of 24 raised by 30 reaches from 6 to 54 above the middle.
Placement SliderBetween(float fromLeft, float fromRight, float halfHeight, float above = 0) {
    return Placement::Box(ui::MiddleLeft, ui::MiddleRight,
                          {fromLeft, -halfHeight + above, fromRight, -halfHeight - above});
}

TransportControls PortraitTransport() {
    constexpr Point Button{100, 100};
    return {.Previous = FromLeft(16, Button),
            .Play = FromLeft(128, Button),
            .Next = FromLeft(240, Button),
            .Label = FromLeft(364, {190, 100}),
            .Slider = SliderBetween(564, 286, 40),
            .VideoTools = FromRight(176, Button),
            .ChartToggle = FromRight(16, {150, 88}),
            .HandleWidth = 40,
            .LabelSize = 34,
            .ChartLabelSize = 40};
}

TransportControls LandscapeTransport(const Metrics& m) {
    // The distances are those of a phone.
    const Point button{m.TransportBtnSize(), m.TransportBtnSize()};
    // Every distance below is multiplied by this, so gaps grow with the buttons: at 84 units the
    // scale is 1.5 and Play moves from 76 to 114.
    const float scale = button.X / PhoneTransportButton;
    const bool roomy = m.RoomyLandscape();
    // A stacked strip has its buttons in the lower row and the slider across the upper one.
    const float row = m.StackedStrip() ? m.CompactRowHeight() / 2 : 0;
    // At scale 1 the label ends at 300 and the compact slider starts at 310. The roomy one starts
    // at 368, because the left cut button takes 304 to 360, and stops 210 from the right, clear of
    // the other cut button, which reaches 200. A stacked slider has its row to itself and needs
    // only the outer margins.
    const Placement slider = row > 0 ? SliderBetween(12 * scale, 16 * scale, 24 * scale, row)
                                     : SliderBetween((roomy ? 368 : CompactSliderFromLeft) * scale,
                                                     (roomy ? 210 : CompactSliderFromRight) * scale, 24 * scale);
    return {.Previous = FromLeft(12 * scale, button, -row),
            .Play = FromLeft(76 * scale, button, -row),
            .Next = FromLeft(140 * scale, button, -row),
            .Label = FromLeft(204 * scale, {96 * scale, button.Y}, -row),
            .Slider = slider,
            .VideoTools = FromRight((roomy ? 16 : 134) * scale, button, -row),
            .ChartToggle = FromRight(16 * scale, {110 * scale, button.Y}, -row),
            .CutLeft = FromLeft(304 * scale, button),
            .CutRight = FromRight(144 * scale, button),
            .Restore = FromRight(80 * scale, button),
            .HandleWidth = 40 * scale,
            .LabelSize = FontSize(22 * scale),
            .ChartLabelSize = FontSize(26 * scale)};
}

} // namespace

Metrics Metrics::Of(Point canvasSize) {
    return {canvasSize.X, canvasSize.Y, UIScale::DesktopChrome(), UIScale::MmToUnits(1, canvasSize.X)};
}

// The strip beside the image is as wide as the canvas width less its height. With buttons of 56
// units, one row needs 310 + 198 + 120 = 628, so a phone canvas of 1200 by 600 stacks the strip
// and one of 1300 by 600 does not.
bool Metrics::StackedStrip() const {
    const float scale = TransportBtnSize() / PhoneTransportButton;
    const float besideButtons = (CompactSliderFromLeft + CompactSliderFromRight + LeastSliderWidth) * scale;
    return Landscape() && !RoomyLandscape() && Width - Height < besideButtons;
}

bool Metrics::RoomyLandscape() const {
    // With desktop chrome the bar and strip vary in size, so the least height is summed from the
    // parts stacked there. Otherwise a fixed threshold decides.
    const float needed = DesktopChrome ? TopBarHeight() + ChartMinHeight + TransportStripHeight() + RoomyMinImageUnits
                                       : RoomyHeightThreshold;
    return Landscape() && Height >= needed;
}

Panels MeasurementLayout(const Metrics& metrics, bool video) {
    // A photo has neither chart nor strip to stack, so it takes the plain landscape arrangement
    // however tall the canvas is.
    if (video && metrics.RoomyLandscape())
        return RoomyVideoLayout(metrics);
    return metrics.Landscape() ? LandscapeLayout(metrics, video) : PortraitLayout(metrics, video);
}

Rect FullscreenLayout(const Metrics& metrics) {
    const float side = std::min(metrics.Width, metrics.Height);
    return {(metrics.Width - side) / 2, (metrics.Height - side) / 2, side, side};
}

Placement BackButton(const Metrics& metrics, bool topBar) {
    const Point size = ActionButtonSize(metrics);
    // Offsets run from the top-left corner, so a negative y moves the button down.
    return Placement::At(ui::TopLeft, topBar ? Point{0.3125f * size.X, -TopBarMargin(metrics)} : Point{20, -20}, size);
}

Placement ActionButton(const Metrics& metrics, bool topBar, int index, int count) {
    const Point size = ActionButtonSize(metrics);
    // In the top bar the row starts to the right of the back button, which ends at 1.3125 button
    // widths. For 64-unit buttons on a width of 1280 that is 170 units, or about 0.13 of the
    // width.
    const float rowStart = topBar ? std::clamp(2.65625f * size.X / std::max(metrics.Width, 1.0f), 0.0f, 1.0f) : 0;
    // The first button is at 0 and the last at 1, so the row must hold at least two. Four buttons
    // stand at 0, 1/3, 2/3 and 1.
    const float along = static_cast<float>(index) / static_cast<float>(count - 1);
    const Point anchor{rowStart + (1 - rowStart) * along, topBar ? 1.0f : 0.0f};

    // The buttons at the ends keep inside the row; the others are centred on their places.
    const float inward = index == 0 ? 1.0f : index == count - 1 ? -1.0f : 0.0f;
    const float endMargin = topBar ? 0.625f * size.X : 40;
    // The pivot follows from the inward direction: 0 puts the first button's left edge on its
    // anchor, 1 the last one's right edge, and 0.5 centres the others. The end margin then pushes
    // only the outer two inwards.
    return {.AnchorMin = anchor,
            .AnchorMax = anchor,
            .Pivot = {(1 - inward) / 2, anchor.Y},
            .Position = {inward * endMargin, topBar ? -TopBarMargin(metrics) : 0},
            .Size = size};
}

int LandmarkLabelSize(const Metrics& metrics) {
    return metrics.Landscape() ? FontSize(0.34f * metrics.ActionBtnSize()) : 40;
}

// How far the image has to move down to clear the back button, or 0 when they do not overlap;
// edges that merely touch do not count. With the viewport's top at 720 and the button's lower edge
// at 580 the drop is 140, just within the limit of 144 for a side of 720.
float ImageDrop(const Rect& viewport, const Rect& backButton) {
    constexpr float MostOfSide = 0.2f;
    const bool over = backButton.X < viewport.Right() && backButton.Right() > viewport.X &&
                      backButton.Y < viewport.Top() && backButton.Top() > viewport.Y;
    return over ? std::min(viewport.Top() - backButton.Y, MostOfSide * viewport.Width) : 0;
}

TransportControls TransportLayout(const Metrics& metrics) {
    return metrics.Landscape() ? LandscapeTransport(metrics) : PortraitTransport();
}

// Converts a text size in millimetres to canvas units for the given width, and never goes below
// 18.
int CalcStatsFontSize(float referenceWidth, float targetMm) {
    return FontSize(UIScale::MmToUnits(targetMm, referenceWidth), 18);
}

} // namespace quorvane::DetailLayout
