/*
 * Builds the controls once, hidden and without positions, and hands the user's presses straight to
 * the callbacks it was given. PositionTransport later places them all from one computed layout,
 * and has to be called again when the rectangle or the metrics change. The Show and Update methods
 * change only what is seen and keep no state of the video here. Roomy landscape shows the cut and
 * restore buttons, any other layout the chart's toggle.
 */
#include "screens/detail/TransportStrip.h"

#include "screens/shell/UIIcons.h"

#include <fmt/format.h>

namespace quorvane {

using ui::Placement;

namespace {

// Also the chart toggle's colour while the chart is off, so ShowChartOn(false) brings back the
// look it was built with.
constexpr ui::Color ButtonColor = ui::White.WithAlpha(0.1f);
constexpr ui::Color ChartOnColor{0.1f, 0.45f, 0.75f, 0.9f};

IconButton MakeTransportButton(ui::Node& strip, const std::string& icon, const Action& action) {
    return MakeIconButton(strip, "TBtn_" + icon, {}, ButtonColor, icon, action);
}

/// Gives the slider its looks, and returns its handle.
ui::Node& BuildSlider(ui::Slider& slider) {
    constexpr float EndMargin = DetailLayout::SliderEndMargin;
    // The track and the handle's slide area are inset by the same margin at both ends, so the
    // handle travels along the width that the fill can cover.
    constexpr Placement Track = Placement::Box(ui::MiddleLeft, ui::MiddleRight, {EndMargin, -6, EndMargin, -6});
    slider.Add<ui::Image>("Background", Track, ui::White.WithAlpha(0.25f));
    auto& fill = slider.Add("Fill Area", Track).Add<ui::Image>("Fill", Placement::Fill(), ui::Color{0.2f, 0.6f, 1});
    auto& handle = slider.Add("Handle Slide Area", Placement::Fill({.Left = EndMargin, .Right = EndMargin}))
                       .Add<ui::Image>("Handle", Placement::Box(ui::BottomLeft, ui::TopLeft), ui::White);
    slider.SetParts(fill, handle);
    return handle;
}

} // namespace

// _strip comes first because the other controls are added to it, and _slider before _handle, which
// BuildSlider creates inside it.
TransportStrip::TransportStrip(ui::Node& canvas, const Actions& actions)
    : _strip(canvas.Add<ui::Image>("Transport", {}, ui::Black.WithAlpha(0.75f))),
      _previous(MakeTransportButton(_strip, "skip_previous", actions.Previous)),
      _play(MakeTransportButton(_strip, "play_arrow", actions.PlayPause)),
      _next(MakeTransportButton(_strip, "skip_next", actions.Next)),
      _cutLeft(MakeTransportButton(_strip, "content_cut", actions.CutLeft)),
      _cutRight(MakeTransportButton(_strip, "content_cut", actions.CutRight)),
      _restore(MakeTransportButton(_strip, "settings_backup_restore", actions.Restore)),
      _videoTools(MakeTransportButton(_strip, "menu", actions.OpenVideoTools)),
      _frameLabel(_strip.Add<ui::Text>("FrameLabel", {}, "", Heading(34))),
      _slider(_strip.Add<ui::Slider>("FrameSlider", {}, actions.Seek)), _handle(BuildSlider(_slider)),
      _chartToggle(MakeLabelledButton(_strip, "ChartToggle", {}, ButtonColor, "Chart", actions.ToggleChart)) {
    // Both cut buttons use the same icon; a negative horizontal scale mirrors the left one to tell
    // them apart.
    _cutLeft.Icon.SetScale({-1, 1});
    _frameLabel.SetCatchesPointer(false);
    _frameLabel.SetBestFitMinSize(DetailLayout::SmallestLabelSize);
    _chartToggle.Label.SetBestFitMinSize(DetailLayout::SmallestLabelSize);
    _strip.SetActive(false);
}

void TransportStrip::PositionTransport(const ui::Rect& rect, const DetailLayout::Metrics& metrics) {
    const DetailLayout::TransportControls layout = DetailLayout::TransportLayout(metrics);
    ApplyTransportSizes(layout, metrics.RoomyLandscape());
    // Where the buttons leave no room for a track, the handle would only lie over them.
    _slider.SetActive(layout.Slider.SizeIn(rect.Size()).X > 2 * DetailLayout::SliderEndMargin);
    _strip.Place(Placement::Exactly(rect));
}

void TransportStrip::ApplyTransportSizes(const DetailLayout::TransportControls& layout, bool roomy) {
    _previous.Button.Place(layout.Previous);
    _play.Button.Place(layout.Play);
    _next.Button.Place(layout.Next);
    _videoTools.Button.Place(layout.VideoTools);
    _frameLabel.Place(layout.Label);
    _frameLabel.SetFontSize(layout.LabelSize);

    _slider.Place(layout.Slider);
    // Only the width comes from the layout. The rest of the placement, with the anchors set in
    // BuildSlider, is read back and kept.
    Placement handle = _handle.GetPlacement();
    handle.Size.X = layout.HandleWidth;
    _handle.Place(handle);

    _cutLeft.Button.Place(layout.CutLeft);
    _cutRight.Button.Place(layout.CutRight);
    _restore.Button.Place(layout.Restore);
    // Where these three are hidden, the Video Tools popup still offers the same cuts and the
    // restore.
    for (const IconButton& control : {_cutLeft, _cutRight, _restore})
        control.Button.SetActive(roomy);

    _chartToggle.Button.Place(layout.ChartToggle);
    _chartToggle.Button.SetActive(!roomy);
    _chartToggle.Label.SetFontSize(layout.ChartLabelSize);
}

void TransportStrip::ShowPosition(const FaceClip& clip, int frameIndex) {
    // The slider works in the clip's own indices, not in positions within the kept range, so Seek
    // can pass its value on without an offset.
    _slider.SetRange(clip.CutStart, clip.CutEnd);
    _slider.SetValue(frameIndex);
    UpdateFrameLabel(clip, frameIndex);
}

void TransportStrip::UpdateFrameLabel(const FaceClip& clip, int frameIndex) {
    // Counts from one within the kept range: frame 12 of a range of 10 to 20 reads "3 / 11".
    _frameLabel.SetText(fmt::format("{} / {}", frameIndex - clip.CutStart + 1, clip.KeptCount()));
}

void TransportStrip::ShowPlaying(bool playing) {
    // The icon shows what the next press will do, not the present state.
    _play.Icon.SetSprite(UIIcons::LoadSprite(playing ? "pause" : "play_arrow"));
}

void TransportStrip::UpdateCutButtonStates(bool canCut, bool canRestore) {
    SetUsable(_cutLeft.Button, _cutLeft.Icon, canCut);
    SetUsable(_cutRight.Button, _cutRight.Icon, canCut);
    SetUsable(_restore.Button, _restore.Icon, canRestore);
}

void TransportStrip::ShowChartOn(bool on) {
    _chartToggle.Button.SetColor(on ? ChartOnColor : ButtonColor);
}

} // namespace quorvane
