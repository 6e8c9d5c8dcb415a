// Where everything on the detail screen goes, as functions of the canvas alone. Lengths are canvas units.
#pragma once

#include "platform/ui/Placement.h"

namespace quorvane::DetailLayout {

/// The physical height of the statistics' font.
inline constexpr float StatsFontMm = 3.5f;
/// A label may shrink this far to fit its control, which in a large desktop window is only a few units wide.
inline constexpr int SmallestLabelSize = 3;
/// Between the ends of the frame slider and those of its track.
inline constexpr float SliderEndMargin = 20;

/// The canvas, and the sizes that follow from it: in millimetres on the desktop, fixed on a phone.
struct Metrics {
    float Width = 0;
    float Height = 0;
    bool DesktopChrome = false;
    float UnitsPerMm = 0;

    /// Of a canvas of that size on this device.
    static Metrics Of(ui::Point canvasSize);

    [[nodiscard]] bool Landscape() const { return Width > Height; }
    /// Whether a video's image, statistics and chart all fit at once.
    [[nodiscard]] bool RoomyLandscape() const;

    [[nodiscard]] float MmU(float mm) const { return mm * UnitsPerMm; }
    [[nodiscard]] float ActionBtnSize() const { return DesktopChrome ? MmU(8) : 64; }
    [[nodiscard]] float TopBarHeight() const { return DesktopChrome ? MmU(11) : 130; }
    [[nodiscard]] float TransportBtnSize() const { return DesktopChrome ? MmU(7) : 56; }
    [[nodiscard]] float TransportStripHeight() const { return DesktopChrome ? MmU(10) : 80; }
    /// Whether the strip beside a video's image in landscape, too narrow for a frame slider between its buttons, puts
    /// the slider in a row of its own above them.
    [[nodiscard]] bool StackedStrip() const;
    /// A row of the strip beside the image; the strip has two where it is stacked.
    [[nodiscard]] float CompactRowHeight() const { return DesktopChrome ? MmU(10) : 70; }
    [[nodiscard]] float CompactStripHeight() const { return (StackedStrip() ? 2 : 1) * CompactRowHeight(); }
    /// The band that is kept free for the bottom action row in landscape.
    [[nodiscard]] float ActionZoneHeight() const { return DesktopChrome ? ActionBtnSize() + MmU(3) : 130; }
};

/// On the canvas. The chart and the transport strip matter for a video only.
struct Panels {
    ui::Rect Viewport;
    ui::Rect Statistics;
    ui::Rect Chart;
    ui::Rect Settings;
    ui::Rect Transport;
};

[[nodiscard]] Panels MeasurementLayout(const Metrics& metrics, bool video);
/// The viewport while there are no measurements to show beside it.
[[nodiscard]] ui::Rect FullscreenLayout(const Metrics& metrics);

// In the safe area. With `topBar` the action row runs along the top, beside the back button, else along the bottom.

[[nodiscard]] ui::Placement BackButton(const Metrics& metrics, bool topBar);
/// Button `index` of a row of two or more.
[[nodiscard]] ui::Placement ActionButton(const Metrics& metrics, bool topBar, int index, int count);
[[nodiscard]] int LandmarkLabelSize(const Metrics& metrics);

/// How far below the viewport's top the image starts at its first fit, on the canvas. Where the back button floats over
/// the viewport, the image shrinks by that much, centred across, so that the labels drawn in its top-left corner
/// begin below the button; by at most a fifth of the side.
[[nodiscard]] float ImageDrop(const ui::Rect& viewport, const ui::Rect& backButton);

/// In the transport strip.
struct TransportControls {
    ui::Placement Previous;
    ui::Placement Play;
    ui::Placement Next;
    ui::Placement Label;
    ui::Placement Slider;
    ui::Placement VideoTools;
    /// Only where the layout is not roomy.
    ui::Placement ChartToggle;
    /// These three only where it is.
    ui::Placement CutLeft;
    ui::Placement CutRight;
    ui::Placement Restore;
    float HandleWidth = 0;
    int LabelSize = 0;
    int ChartLabelSize = 0;
};

[[nodiscard]] TransportControls TransportLayout(const Metrics& metrics);

/// The font size that is `targetMm` high on a canvas of that width, or the least that is readable.
[[nodiscard]] int CalcStatsFontSize(float referenceWidth, float targetMm);

} // namespace quorvane::DetailLayout
