/*
 * Runs the detail screen, which is hidden, shows a clip, or says that no face was found. Show and
 * ShowFromCatalog settle the selection and pass the clip to ShowClip, which clears the screen,
 * opens the item and draws it. Redraw turns the item's current frame into an image and statistics
 * and ends in ApplyLayout, which places the parts by the canvas size and the flags kept here. The
 * parts report back through callbacks, and Update drives input, playback and resizing while the
 * screen is visible.
 */
#include "screens/detail/FaceDetailView.h"

#include "core/render/FaceRenderer.h"
#include "host/catalog/FaceCatalog.h"
#include "host/image/FaceImageBridge.h"
#include "platform/loop/FrameLoop.h"
#include "screens/detail/Annotation.h"
#include "screens/shell/AppController.h"

namespace quorvane {

using FaceRenderer::LandmarkDisplayMode;
using platform::FrameLoop;
using platform::Texture;

namespace {

ui::Node& MakeFaceNotFoundText(ui::Node& canvas) {
    ui::Node& text = canvas.Add<ui::Text>("FaceNotFound", ui::Placement::Box({0, 0.4f}, {1, 0.6f}), "Face Not Found",
                                          ui::TextStyle{.Size = 72, .Bold = true, .Tint = {1, 0.2f, 0.2f}});
    text.SetActive(false);
    return text;
}

Texture BlackSquare() {
    return {2, 2, std::vector(4, platform::Pixel{0, 0, 0, 255})};
}

void OnBackButton() {
    AppController::Instance().ShowCatalog();
}

void OnRetryButton() {
    AppController::Instance().ShowCamera();
}

} // namespace

// The callbacks hold `this` and reach parts other than the one they are given to, so none of them
// may run before construction is complete. Several parts share _item and _selection by reference
// and see a change without being told of the new value.
FaceDetailView::FaceDetailView(ui::Canvas& canvas, ui::Node& safeArea)
    : _canvas(canvas), _viewport(canvas), _statistics(canvas),
      _settings(canvas, _selection,
                {.Close = [this] { CloseSettingsPanel(); },
                 .SelectionChanged = [this] { AfterMeasureChange(); },
                 .TextSizeChanged = [this] { Redraw(); },
                 .PoseRowTapped = [this](std::size_t index) { OnPoseRowTapped(index); }}),
      _faceNotFound(MakeFaceNotFoundText(canvas)),
      _actionBar(safeArea, {.Back = OnBackButton,
                            .Export = [this] { _exports.OnExportButton(); },
                            .MeasureSettings = [this] { OnMeasSettingsButton(); },
                            .ToggleLandmarks = [this] { OnLandmarkToggle(); },
                            .PhotoTools = [this] { _photoActions.OnPhotoToolsButton(); },
                            .Rotate = [this] { _photoActions.OnRotateButton(); },
                            .Delete = [this] { _photoActions.OnDeleteButton(); },
                            .Retry = OnRetryButton}),
      _transport(canvas, _item,
                 {.Redraw = [this] { Redraw(); },
                  .KeptRangeChanged = [this] { _chart.Invalidate(); },
                  .OpenVideoTools = [this] { _videoTools.OpenCutPopup(); },
                  .ToggleChart = [this] { OnChartToggle(); }}),
      _chart(canvas, _item, _selection), _videoTools(canvas, _item, _transport),
      _photoActions(canvas, _item, [this] { Redraw(); }),
      _exports(canvas, {_item, _selection, _viewport, _statistics}, [this] { BeforeVideoExport(); }),
      _onUpdate(FrameLoop::Current().Update.Add([this] { Update(); })) {}

FaceDetailView& FaceDetailView::Instance() {
    return AppController::Instance().Detail();
}

// The defaults are set first, so that the first drawing uses them. Saving comes last because
// SaveSelection needs the entry of the item that ShowClip has opened.
void FaceDetailView::Show(std::unique_ptr<FaceClip> clip) {
    _selection.ResetMeasureDefaults();
    ShowClip(std::move(clip));
    SaveSelection();
}

void FaceDetailView::ShowFromCatalog(std::unique_ptr<FaceClip> clip) {
    // Read before the clip is moved away below. A clip without an entry is shown with the
    // selection as it stands.
    if (clip->Entry())
        _selection.LoadMeasuresFromCatalog(clip->Entry()->Id);
    ShowClip(std::move(clip));
}

void FaceDetailView::ShowClip(std::unique_ptr<FaceClip> clip) {
    Hide();
    _state = DetailState::Detail;
    // Must come before HasOriginal and Redraw, which both read the open item.
    _item.Open(std::move(clip));
    SetLandmarksOn(false);
    _actionBar.SetPhotoToolsAvailable(HasOriginal());
    _actionBar.SetDetailButtonsVisible(true);
    _viewport.Show(true);
    _transport.ShowTransport(true);
    Redraw();
}

void FaceDetailView::ShowFaceNotFound(bool retryToCamera, const Texture& failedImage) {
    Hide();
    _state = DetailState::FaceNotFound;
    // Without a failed image a black square is shown, so the viewport does not depend on the
    // caller having one.
    _viewport.SetImage(failedImage ? failedImage : BlackSquare());
    _viewport.Show(false);
    _faceNotFound.SetActive(true);
    _actionBar.ShowWayOut(retryToCamera);
    // Laid out directly, not through Redraw, since no item is open. Hide has cleared
    // _hasMeasurements, so the viewport gets the full-screen square.
    ApplyLayout();
}

// Also the first step of ShowClip and ShowFaceNotFound, so whatever is switched on elsewhere must
// be put back here or it carries over to the next item. The item closes last, after the parts that
// refer to it have been put away.
void FaceDetailView::Hide() {
    _state = DetailState::Hidden;
    _hasMeasurements = false;
    _viewport.Hide();
    _statistics.SetShown(false);
    _statistics.SetLines({});
    _settings.Close();
    _faceNotFound.SetActive(false);
    _actionBar.Hide();
    _transport.ShowTransport(false);
    ResetChart();
    ClosePopups();
    _item.Close();
}

// Leaves the settings panel out: closing that one during a clip must also bring back the buttons
// and the transport, which CloseSettingsPanel does.
void FaceDetailView::ClosePopups() {
    _exports.CloseExportPanel();
    _photoActions.CloseDeleteConfirm();
    _photoActions.ClosePhotoToolsPopup();
    _videoTools.CloseCutPopup();
    _videoTools.CloseEvalPopup();
}

bool FaceDetailView::IsPanelOpen() const {
    return _settings.IsOpen() || _exports.IsPanelOpen() || _photoActions.IsPopupOpen() || _videoTools.IsCutPopupOpen();
}

bool FaceDetailView::HasOriginal() const {
    return _item.Entry() && FaceCatalog::Instance().HasOriginal(_item.Entry()->Id);
}

void FaceDetailView::Update() {
    if (_state == DetailState::Hidden)
        return;
    // An open panel takes the input for itself, and playback stands still with it.
    if (_state == DetailState::Detail && !IsPanelOpen()) {
        _viewport.HandleInput(_canvas.GetInput(), _transport.Strip().Root());
        _transport.UpdatePlayback(FrameLoop::Current().DeltaTime());
    } else {
        // A gesture under way when a panel opens is ended here, so it does not carry on after the
        // panel closes.
        _viewport.EndGestures();
    }
    // Not reached while hidden, which does no harm: both ways of showing the screen end in
    // ApplyLayout.
    if (_canvasSize.Changed(_canvas.Size()))
        ApplyLayout();
}

/// A frame that cannot be drawn leaves the item's last drawing on screen, if it has one.
void FaceDetailView::Redraw() {
    if (auto context = BuildAnnotatedContext(_item.AlignedCrop(), _item.Frame(), _selection)) {
        _viewport.SetImage(FaceImageBridge::IntoTexture(context->ToImage()));
        _statistics.SetLines(context->TextLines);
        _hasMeasurements = true;
    }
    // Runs even when nothing could be drawn, as ShowClip gets its first layout from here. If the
    // first frame fails, _hasMeasurements is still false and the viewport fills the screen.
    ApplyLayout();
}

void FaceDetailView::ApplyLayout() {
    using namespace DetailLayout;
    const Metrics metrics = Metrics::Of(_canvas.Size());
    const Panels panels = MeasurementLayout(metrics, _item.IsVideo());
    const bool roomy = _item.IsVideo() && metrics.RoomyLandscape();

    // Placed before the viewport, because the image drop below is worked out from the back
    // button's rectangle.
    _actionBar.ApplyActionBarLayout(metrics, roomy);
    const ui::Rect square = _hasMeasurements ? panels.Viewport : FullscreenLayout(metrics);
    _viewport.ApplyLayout(square, metrics, ImageDrop(square, _actionBar.BackButtonRect()));
    _statistics.ApplyLayout(panels.Statistics, CalcStatsFontSize(metrics.Width, StatsFontMm));
    _settings.ApplyLayout(panels.Settings);
    _transport.Strip().PositionTransport(panels.Transport, metrics);
    // Without measurements there is nothing to show in these panels, and Hide has already put them
    // away.
    if (_hasMeasurements)
        ApplyPanelVisibility(panels, roomy);
}

void FaceDetailView::ApplyPanelVisibility(const DetailLayout::Panels& panels, bool roomy) {
    // A roomy layout shows statistics and chart together. Otherwise they take turns: with _chartOn
    // set the statistics go and the chart comes.
    _statistics.SetShown(roomy || !_chartOn);
    // In the roomy layout the chart would lie across the open settings panel.
    if ((roomy || _chartOn) && !_settings.IsOpen())
        _chart.Show(panels.Chart);
    else
        _chart.Hide();
}

void FaceDetailView::SetLandmarksOn(bool on) {
    // This mode belongs to FaceRenderer, not to the view, and is the only record of the switch:
    // OnLandmarkToggle reads it back. A change shows in the picture only after a Redraw.
    FaceRenderer::DisplayMode = on ? LandmarkDisplayMode::Lm : LandmarkDisplayMode::Off;
    _actionBar.ShowLandmarksOn(on);
}

void FaceDetailView::OnLandmarkToggle() {
    SetLandmarksOn(FaceRenderer::DisplayMode == LandmarkDisplayMode::Off);
    Redraw();
}

void FaceDetailView::SetChartOn(bool on) {
    _chartOn = on;
    _transport.Strip().ShowChartOn(on);
}

void FaceDetailView::OnChartToggle() {
    SetChartOn(!_chartOn);
    // The frame itself is unchanged, so a new layout is enough and nothing is drawn again.
    ApplyLayout();
}

// Hides the chart directly because Hide calls this without a layout afterwards.
void FaceDetailView::ResetChart() {
    SetChartOn(false);
    _chart.Hide();
    _chart.Invalidate();
}

void FaceDetailView::OnMeasSettingsButton() {
    const bool offersPose = !_item.IsVideo() && HasOriginal();
    // HasOriginal is true only for an item with an entry, so reading the entry here is valid. An
    // empty value stands for a video or a photo without its original.
    _settings.Open(offersPose ? std::optional(_item.Entry()->ForcedPose) : std::nullopt);
    _actionBar.SetDetailButtonsVisible(false);
    _transport.ShowTransport(false);
    // Turns the chart switch off for good: after the panel closes, the chart returns by itself
    // only in the roomy layout.
    ResetChart();
    ApplyLayout();
}

void FaceDetailView::CloseSettingsPanel() {
    // Must come before ApplyLayout, which keeps the chart hidden for as long as the panel counts
    // as open.
    _settings.Close();
    _actionBar.SetDetailButtonsVisible(true);
    _transport.ShowTransport(true);
    ApplyLayout();
}

void FaceDetailView::AfterMeasureChange() {
    // Drawn first, so that the picture agrees with the switches even when they cannot be stored.
    Redraw();
    SaveSelection();
}

void FaceDetailView::SaveSelection() {
    // An item without a catalogue entry has nowhere to keep its choice, so nothing is stored and
    // nothing is said.
    if (const auto entry = _item.Entry())
        _item.Store("Choice Not Saved",
                    "The choice of measures could not be saved with this photo or video: they are shown as chosen "
                    "until it is closed, but not when it is opened again.",
                    [&] { _selection.SaveMeasuresToCatalog(entry->Id); });
}

void FaceDetailView::OnPoseRowTapped(std::size_t index) {
    // Closed first, so that the buttons and the transport are back before the pose change begins.
    CloseSettingsPanel();
    _photoActions.OnPoseRowTapped(index);
}

void FaceDetailView::BeforeVideoExport() {
    _transport.SetPlaying(false);
    // The desktop menu can start an export under an open popup or the settings panel, which would stay in front of the
    // processing overlay.
    ClosePopups();
    // Checked first because CloseSettingsPanel also shows the buttons and the transport and lays
    // everything out, which is needed only if the panel had hidden them.
    if (_settings.IsOpen())
        CloseSettingsPanel();
}

} // namespace quorvane
