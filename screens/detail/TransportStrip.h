// The controls of a video: step, play, position, slider, cuts, Video Tools and the chart's toggle.
#pragma once

#include "host/catalog/FaceClip.h"
#include "platform/ui/Controls.h"
#include "screens/detail/DetailLayout.h"
#include "screens/shell/Widgets.h"

namespace quorvane {

/// Shows what it is told and reports what the user does; Transport decides.
class TransportStrip {
public:
    struct Actions {
        Action Previous;
        Action PlayPause;
        Action Next;
        /// With an index into the clip's frames.
        std::function<void(int)> Seek;
        Action CutLeft;
        Action CutRight;
        Action Restore;
        Action OpenVideoTools;
        Action ToggleChart;
    };

    /// Hidden at first.
    TransportStrip(ui::Node& canvas, const Actions& actions);

    [[nodiscard]] ui::Node& Root() const { return _strip; }
    void PositionTransport(const ui::Rect& rect, const DetailLayout::Metrics& metrics);

    /// Sets the slider and the label to the frame's place in the kept range.
    void ShowPosition(const FaceClip& clip, int frameIndex);
    void ShowPlaying(bool playing);
    void UpdateCutButtonStates(bool canCut, bool canRestore);
    void ShowChartOn(bool on);

private:
    void ApplyTransportSizes(const DetailLayout::TransportControls& layout, bool roomy);
    void UpdateFrameLabel(const FaceClip& clip, int frameIndex);

    ui::Node& _strip;
    IconButton _previous;
    IconButton _play;
    IconButton _next;
    IconButton _cutLeft;
    IconButton _cutRight;
    IconButton _restore;
    IconButton _videoTools;
    ui::Text& _frameLabel;
    ui::Slider& _slider;
    ui::Node& _handle;
    LabelledButton _chartToggle;
};

} // namespace quorvane
