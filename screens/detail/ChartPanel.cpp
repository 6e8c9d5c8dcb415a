/*
 * Draws the measures of a clip's kept frames into a texture and lays value labels, a legend and a
 * marker over it. The texture doubles as the sign that the chart is current: invalidating clears
 * it, and the next showing renders again when it finds none. Legend scale and marker position are
 * cheap and depend on the panel's size or the current frame, so each showing sets them anew.
 */
#include "screens/detail/ChartPanel.h"

#include "core/image/NumberFormat.h"
#include "host/series/FrameChartRenderer.h"

#include <algorithm>

namespace quorvane {

using ui::Placement;

namespace {

constexpr int ChartWidth = 1024;
constexpr int ChartHeight = 384;
/// The value labels stand in the left one.
constexpr ui::Insets ChartMargins{74, 8, 8, 8};
constexpr float MarkerWidth = 3;
constexpr int FontSize = 26;
constexpr float LegendInset = 6;
constexpr float LegendRowHeight = 28;
constexpr float LegendSpacing = 1;

/// Nothing in the chart takes a tap away from what lies behind it.
template <class T, class... Args>
T& AddPassive(ui::Node& parent, const std::string& name, const Placement& placement, Args&&... args) {
    T& node = parent.Add<T>(name, placement, std::forward<Args>(args)...);
    node.SetCatchesPointer(false);
    return node;
}

ui::Text& MakeChartLabel(ui::Node& panel, ui::Point corner, ui::Point offset) {
    const ui::TextStyle style{.Size = FontSize, .Tint = ui::Grey(0.85f), .Align = corner, .Overflows = true};
    return AddPassive<ui::Text>(panel, "ChartAxisLabel", Placement::At(corner, offset, {120, 30}), "", style);
}

// Colours come from the renderer's palette and start over after its last one, so a long selection
// repeats them. Channels go from bytes to the range 0 to 1.
ui::Color SeriesColor(std::size_t index) {
    const platform::Pixel pixel = FrameChartRenderer::Palette[index % FrameChartRenderer::Palette.size()];
    return {pixel.R / 255.0f, pixel.G / 255.0f, pixel.B / 255.0f};
}

} // namespace

ChartPanel::ChartPanel(ui::Node& canvas, const ShownItem& item, MeasureSelection& selection)
    : _item(item), _selection(selection), _panel(AddPassive<ui::Image>(canvas, "ChartPanel", {}, ui::Grey(0.05f))),
      _image(AddPassive<ui::Image>(_panel, "ChartImage", Placement::Fill(ChartMargins), ui::Clear)),
      _marker(AddPassive<ui::Image>(_image, "ChartMarker", {}, ui::Color{0.9f, 0.1f, 0.1f})),
      _yMax(MakeChartLabel(_panel, ui::TopLeft, {6, -8})), _yMin(MakeChartLabel(_panel, ui::BottomLeft, {6, 8})),
      _legend(_image.Add("ChartLegend", Placement::At(ui::TopRight, {-LegendInset, -LegendInset}, {}))) {
    _legend.SetLayout(ui::ListLayout{.Spacing = LegendSpacing, .FitWidth = true});
    Hide();
}

void ChartPanel::Show(const ui::Rect& rect) {
    _panel.Place(Placement::Exactly(rect));
    _panel.SetActive(true);
    if (!_image.GetTexture())
        RenderChart();
    // This follows the rendering, since it counts the legend rows made there. It also runs for a
    // chart that is still current, as the panel's height may differ from the last time.
    FitLegend(rect.Height);
    UpdateChartMarker();
}

void ChartPanel::RenderChart() {
    const FaceClip& clip = *_item.Clip();
    // The states depend on whether the item is a lateral view, so they are applied before the
    // measures are computed from.
    _selection.ApplyAllItemStates(_item.IsLateral());
    const auto data = MeasureSeries::Compute(clip.Frames(), _selection.Measures(), clip.CutStart, clip.KeptCount());
    _image.SetTexture(FrameChartRenderer::Render(data, ChartWidth, ChartHeight));

    // The labels take their range from the same data as the picture, rounded to at most one
    // decimal.
    const FrameChartRenderer::ValueRange range = FrameChartRenderer::Range(data);
    _yMax.SetText(NumberFormat::Trimmed(range.Max, 1));
    _yMin.SetText(NumberFormat::Trimmed(range.Min, 1));
    BuildChartLegend(data);
}

void ChartPanel::BuildChartLegend(const MeasureSeries::Result& data) {
    // The rows of the previous chart go first, or the new ones would be added below them.
    _legend.DestroyChildren();
    for (std::size_t index = 0; index < data.ItemNames.size(); ++index) {
        const ui::TextStyle style{.Size = FontSize,
                                  .Bold = true,
                                  .Tint = SeriesColor(index),
                                  .Align = ui::TopRight,
                                  .Overflows = true,
                                  .Edge = {ui::Black.WithAlpha(0.7f), 1}};
        AddPassive<ui::Text>(_legend, "Legend", {}, data.ItemNames[index], style).SetPreferredHeight(LegendRowHeight);
    }
}

/// A long legend shrinks, or it would hang down over the transport strip and the buttons.
void ChartPanel::FitLegend(float panelHeight) {
    // A panel 170 high leaves 170 - 8 - 8 - 6 = 148 units. Five rows of 29 take 145 and keep their
    // size; ten take 290 and shrink to about 0.51. An empty legend has height 0, which never
    // exceeds the room, so nothing is divided by zero.
    const float room = std::max(panelHeight - ChartMargins.Top - ChartMargins.Bottom - LegendInset, 0.0f);
    const float height = static_cast<float>(_legend.Children().size()) * (LegendRowHeight + LegendSpacing);
    const float scale = height > room ? room / height : 1;
    _legend.SetScale({scale, scale});
}

void ChartPanel::UpdateChartMarker() {
    const FaceClip& clip = *_item.Clip();
    // A range whose ends coincide would divide by zero, so the span is at least 1.
    const int span = std::max(clip.CutEnd - clip.CutStart, 1);
    const float x = static_cast<float>(_item.FrameIndex() - clip.CutStart) / static_cast<float>(span);
    // The anchors are fractions of the image, so the marker keeps its place when the panel is
    // resized, and a height of 0 between anchors 0 and 1 spans the whole image. With a cut from 30
    // to 130, frame 80 stands at 0.5.
    _marker.Place({.AnchorMin = {x, 0}, .AnchorMax = {x, 1}, .Size = {MarkerWidth, 0}});
}

} // namespace quorvane
