// The chart of a video's selected measures over its kept frames, with a legend and a marker at the current frame.
#pragma once

#include "host/series/MeasureSeries.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "screens/detail/MeasureSelection.h"
#include "screens/detail/ShownItem.h"

namespace quorvane {

/// Measuring every frame takes time, so the chart is computed only when it is shown and out of date.
class ChartPanel {
public:
    /// Hidden at first.
    ChartPanel(ui::Node& canvas, const ShownItem& item, MeasureSelection& selection);

    /// Only while a video is open. Brings chart and marker up to date.
    void Show(const ui::Rect& rect);
    void Hide() { _panel.SetActive(false); }
    /// Forgets the chart, because the video, its kept range or the selection is no longer the same.
    void Invalidate() { _image.SetTexture({}); }

private:
    void RenderChart();
    void BuildChartLegend(const MeasureSeries::Result& data);
    void FitLegend(float panelHeight);
    void UpdateChartMarker();

    const ShownItem& _item;
    MeasureSelection& _selection;
    ui::Node& _panel;
    ui::Image& _image;
    ui::Node& _marker;
    ui::Text& _yMax;
    ui::Text& _yMin;
    ui::Node& _legend;
};

} // namespace quorvane
