/*
 * Turns the strip's presses and the passing of time into a newly bound frame. Steps, seeks and
 * cuts stop playback and then use GoToFrame, which clamps the index, binds the frame, refreshes
 * the strip and asks for a redraw. Playback takes the same path while it keeps running. A cut
 * changes the clip's range first, so that the clamp after it works with the new one.
 */
#include "screens/detail/Transport.h"

#include "host/catalog/FaceCatalog.h"

#include <algorithm>

namespace quorvane {

// _actions is declared before _strip and so is already filled when its callbacks are copied here;
// the parameter has been moved from by then.
Transport::Transport(ui::Node& canvas, ShownItem& item, Actions actions)
    : _item(item), _actions(std::move(actions)),
      _strip(canvas, {.Previous = [this] { OnPrevFrame(); },
                      .PlayPause = [this] { OnPlayPause(); },
                      .Next = [this] { OnNextFrame(); },
                      .Seek = [this](int index) { OnFrameSliderChanged(index); },
                      .CutLeft = [this] { OnCutLeft(); },
                      .CutRight = [this] { OnCutRight(); },
                      .Restore = [this] { OnRestore(); },
                      .OpenVideoTools = _actions.OpenVideoTools,
                      .ToggleChart = _actions.ToggleChart}) {}

void Transport::ShowTransport(bool show) {
    SetPlaying(false);
    _strip.Root().SetActive(show && _item.IsVideo());
    if (_strip.Root().IsActive())
        RefreshTransportRange();
}

void Transport::RefreshTransportRange() {
    _strip.ShowPosition(*_item.Clip(), _item.FrameIndex());
    _strip.UpdateCutButtonStates(CanCut(), CanRestore());
}

void Transport::GoToFrame(int index) {
    if (!_item.IsVideo())
        return;
    _item.BindFrame(std::clamp(index, _item.Clip()->CutStart, _item.Clip()->CutEnd));
    RefreshTransportRange();
    _actions.Redraw();
}

void Transport::StopAt(int index) {
    SetPlaying(false);
    GoToFrame(index);
}

void Transport::SetPlaying(bool play) {
    _playing = play;
    _playAccum = 0;
    _strip.ShowPlaying(play);
}

void Transport::OnPlayPause() {
    if (!_item.IsVideo())
        return;
    // At the last kept frame playback would end with its first step, so it starts over from the
    // first one.
    if (!_playing && _item.FrameIndex() >= _item.Clip()->CutEnd)
        GoToFrame(_item.Clip()->CutStart);
    SetPlaying(!_playing);
}

void Transport::UpdatePlayback(float deltaSeconds) {
    constexpr float FallbackFps = 30;
    if (!_playing || !_item.IsVideo())
        return;
    const FaceClip& clip = *_item.Clip();
    _playAccum += deltaSeconds;
    // At 25 frames a second a step is due after 0.04 s. A rate of 1 or less, zero included, counts
    // as 30.
    if (_playAccum < 1 / (clip.Fps() > 1 ? clip.Fps() : FallbackFps))
        return;
    _playAccum = 0;
    if (_item.FrameIndex() < clip.CutEnd)
        GoToFrame(_item.FrameIndex() + 1);
    else
        SetPlaying(false);
}

// In a range of 10 to 20 this holds for 11 to 19, so a cut drops at least one frame and keeps at
// least two.
bool Transport::CanCut() const {
    return _item.IsVideo() && _item.Clip()->CutStart < _item.FrameIndex() && _item.FrameIndex() < _item.Clip()->CutEnd;
}

void Transport::OnCutLeft() {
    if (CanCut())
        ApplyCutRange(_item.FrameIndex(), _item.Clip()->CutEnd);
}

void Transport::OnCutRight() {
    if (CanCut())
        ApplyCutRange(_item.Clip()->CutStart, _item.FrameIndex());
}

void Transport::OnRestore() {
    if (CanRestore())
        ApplyCutRange(0, _item.Clip()->Count() - 1);
}

void Transport::ApplyCutRange(int start, int end) {
    // The range changes before the store is tried, so the cut stays on screen even when the store
    // throws.
    _item.Clip()->CutStart = start;
    _item.Clip()->CutEnd = end;
    if (const auto entry = _item.Entry())
        _item.Store("Cut Not Saved",
                    "The part of the video to keep could not be saved with it: it is shown as cut until it is closed, "
                    "but not when it is opened again.",
                    [&] { FaceCatalog::Instance().UpdateCutRange(entry->Id, start, end); });
    _actions.KeptRangeChanged();
    // The index is the same, but the slider's range, the label and the cut buttons depend on the
    // new range.
    StopAt(_item.FrameIndex());
}

} // namespace quorvane
