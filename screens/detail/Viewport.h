// The square that shows the image, with its zoom, its pan and the gestures that change them.
#pragma once

#include "platform/ui/Image.h"
#include "platform/ui/Input.h"
#include "screens/detail/DetailLayout.h"

#include <string>

namespace quorvane {

class Viewport {
public:
    static constexpr float MaxImgZoom = 4;
    static constexpr float ZoomButtonStep = 1.25f;

    /// Hidden at first.
    explicit Viewport(ui::Node& canvas);

    /// Starts from the whole image. The desktop's zoom buttons are offered only with `zoomable`.
    void Show(bool zoomable);
    /// Releases the image.
    void Hide();

    void SetImage(const platform::Texture& image) { _display.SetTexture(image); }
    [[nodiscard]] const platform::Texture& Image() const { return _display.GetTexture(); }

    /// Zoom and pan carry over to the new square. At zoom 1 the whole image lies `drop` units below the square's top,
    /// as DetailLayout::ImageDrop gives it.
    void ApplyLayout(const ui::Rect& square, const DetailLayout::Metrics& metrics, float drop);

    /// Once a frame. A pointer on `transportStrip` leaves the image alone.
    void HandleInput(const ui::Input& input, ui::Node& transportStrip);
    void EndGestures();

private:
    void MakeZoomButton(const std::string& name, const std::string& icon, void (Viewport::*onClick)());
    void ApplyZoomControlsLayout(const DetailLayout::Metrics& metrics);
    void OnZoomInButton();
    void OnZoomOutButton();
    void OnZoomFitButton();

    void ResetView();
    void ApplyImageTransform();
    /// `fixed` is in the frame of `_pan`; the image point there stays there.
    void ZoomAtLocal(float targetZoom, ui::Point fixed);
    void ZoomAt(float targetZoom, ui::Point screen);
    void PanByScreen(ui::Point fromScreen, ui::Point toScreen);

    void HandlePinch(ui::Point firstScreen, ui::Point secondScreen);
    void HandleMouse(const ui::Input& input);
    void FollowDrag(bool& panning, bool pressedThisFrame, ui::Point screen);
    [[nodiscard]] bool OverViewport(ui::Point screen) { return _viewport.ContainsScreenPoint(screen); }

    ui::Node& _viewport;
    ui::Image& _display;
    /// Null on a phone.
    ui::Node* _zoomControls = nullptr;

    float _side = 0;
    /// The image's side at zoom 1, and its top-left corner from the viewport's then, in canvas units with y upward.
    float _fitSide = 0;
    ui::Point _fitCorner;
    float _imgZoom = 1;
    /// The image's top-left corner from the viewport's, in canvas units with y upward.
    ui::Point _pan;

    /// In screen pixels; 0 while there is no pinch.
    float _prevPinchDist = 0;
    bool _touchPanning = false;
    bool _mousePanning = false;
    ui::Point _panLastPos;
};

} // namespace quorvane
