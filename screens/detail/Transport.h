// Moving through a video: stepping, seeking, playback, and the range of frames that is kept.
#pragma once

#include "screens/detail/ShownItem.h"
#include "screens/detail/TransportStrip.h"

namespace quorvane {

/// The bound frame always stays within the kept range. Without a video on screen nothing happens.
class Transport {
public:
    struct Actions {
        /// Another frame has been bound.
        Action Redraw;
        /// Comes before the Redraw that follows a cut.
        Action KeptRangeChanged;
        Action OpenVideoTools;
        Action ToggleChart;
    };

    Transport(ui::Node& canvas, ShownItem& item, Actions actions);

    [[nodiscard]] TransportStrip& Strip() { return _strip; }
    /// Stops playback. Only a video has a strip to show.
    void ShowTransport(bool show);

    /// `index` counts from the clip's first stored frame, and is clamped to the kept range.
    void GoToFrame(int index);
    void SetPlaying(bool play);
    /// Once a frame. Time left over from a step is dropped, so a slow frame never causes a burst of steps.
    void UpdatePlayback(float deltaSeconds);

    /// The current frame lies strictly inside the kept range.
    [[nodiscard]] bool CanCut() const;
    [[nodiscard]] bool CanRestore() const { return _item.IsVideo() && _item.Clip()->IsCut(); }
    /// Drop the frames before, or after, the current one. Every new range is stored at once.
    void OnCutLeft();
    void OnCutRight();
    void OnRestore();

private:
    void StopAt(int index);
    void OnPrevFrame() { StopAt(_item.FrameIndex() - 1); }
    void OnNextFrame() { StopAt(_item.FrameIndex() + 1); }
    void OnFrameSliderChanged(int index) { StopAt(index); }
    void OnPlayPause();
    void ApplyCutRange(int start, int end);
    void RefreshTransportRange();

    ShownItem& _item;
    Actions _actions;
    TransportStrip _strip;
    bool _playing = false;
    /// Seconds since the last step.
    float _playAccum = 0;
};

} // namespace quorvane
