/*
 * Shows a square image that can be zoomed and dragged by wheel, mouse, touch, pinch or buttons. A
 * gesture ends in a new _imgZoom or _pan, and ApplyImageTransform then limits the pan and hands
 * both to the image node. Offsets run from the viewport's top-left corner with y upward, so a
 * point inside has a negative Y. Zooming does nothing until ApplyLayout has given the square a
 * side, and HandleInput measures drags and pinches against the frame before.
 */
#include "screens/detail/Viewport.h"

#include "screens/shell/UIScale.h"
#include "screens/shell/Widgets.h"

#include <algorithm>
#include <cmath>

namespace quorvane {

using ui::Placement;
using ui::Point;

namespace {

/// The image can be moved inward from an edge by MarginImg of its ImageRes pixels.
constexpr float MarginImg = 256;
constexpr float ImageRes = 1024;

constexpr float WheelDeadZone = 0.01f;
constexpr float MaxWheelSteps = 10;
constexpr float ZoomPerWheelStep = 0.03f;

bool IsOver(ui::Node* control, Point screen) {
    return control && control->IsShown() && control->ContainsScreenPoint(screen);
}

} // namespace

Viewport::Viewport(ui::Node& canvas)
    : _viewport(canvas.Add("DetailViewport")), _display(_viewport.Add<ui::Image>("DetailDisplay", {}, ui::Clear)) {
    _viewport.SetClipsChildren(true);
    _display.SetCatchesPointer(false);
    if (UIScale::DesktopChrome()) {
        _zoomControls = &_viewport.Add("ZoomControls");
        MakeZoomButton("ZoomInBtn", "zoom_in", &Viewport::OnZoomInButton);
        MakeZoomButton("ZoomOutBtn", "zoom_out", &Viewport::OnZoomOutButton);
        MakeZoomButton("ZoomFitBtn", "crop_free", &Viewport::OnZoomFitButton);
    }
    Hide();
}

void Viewport::MakeZoomButton(const std::string& name, const std::string& icon, void (Viewport::*onClick)()) {
    MakeIconButton(*_zoomControls, name, {}, Theme::Floating, icon, std::bind_front(onClick, this));
}

void Viewport::Show(bool zoomable) {
    ResetView();
    if (_zoomControls)
        _zoomControls->SetActive(zoomable);
    _viewport.SetActive(true);
}

void Viewport::Hide() {
    _viewport.SetActive(false);
    SetImage({});
}

void Viewport::ApplyLayout(const ui::Rect& square, const DetailLayout::Metrics& metrics, float drop) {
    _viewport.Place(Placement::Exactly(square));
    _side = square.Width;
    _fitSide = _side - drop;
    // The image keeps to the bottom edge and is centred across: with a side of 1000 and a drop of
    // 100 it is 900 wide, from x = 50 to 950 and y = -100 to -1000.
    const Point fitCorner{drop / 2, -drop};
    // Only the shift of the resting corner is added, so what the user has panned away from it
    // survives a new layout.
    _pan = _pan - _fitCorner + fitCorner;
    _fitCorner = fitCorner;
    if (_zoomControls)
        ApplyZoomControlsLayout(metrics);
    ApplyImageTransform();
}

void Viewport::ApplyZoomControlsLayout(const DetailLayout::Metrics& metrics) {
    const float side = metrics.TransportBtnSize();
    const float inset = metrics.MmU(2);
    _zoomControls->Place(Placement::At(ui::TopRight, {-inset, -inset}, {side, 0}));
    _zoomControls->SetLayout(ui::GridLayout{.CellSize = side, .Spacing = metrics.MmU(1)});
}

void Viewport::OnZoomInButton() {
    ZoomAtLocal(_imgZoom * ZoomButtonStep, {_side / 2, -_side / 2});
}

void Viewport::OnZoomOutButton() {
    ZoomAtLocal(_imgZoom / ZoomButtonStep, {_side / 2, -_side / 2});
}

void Viewport::OnZoomFitButton() {
    ResetView();
    ApplyImageTransform();
}

void Viewport::ResetView() {
    _imgZoom = 1;
    _pan = _fitCorner;
    EndGestures();
}

void Viewport::ApplyImageTransform() {
    if (_side <= 0)
        return;
    const float shownSide = _fitSide * _imgZoom;
    const float margin = shownSide * MarginImg / ImageRes;
    // At zoom 2 with both sides 1000, the image is 2000 wide, the margin 500 and farthest -1500,
    // so X stays within -1500 to 500. Y is negated to use the same range. std::clamp needs
    // farthest <= margin, which holds while _fitSide is at least two thirds of _side.
    const float farthest = _side - shownSide - margin;
    _pan = {std::clamp(_pan.X, farthest, margin), -std::clamp(-_pan.Y, farthest, margin)};
    _display.Place(Placement::At(ui::TopLeft, _pan, {_fitSide, _fitSide}));
    _display.SetScale({_imgZoom, _imgZoom});
}

void Viewport::ZoomAtLocal(float targetZoom, Point fixed) {
    if (_side <= 0)
        return;
    const float zoom = std::clamp(targetZoom, 1.0f, MaxImgZoom);
    // Scales the distance from the fixed point to the corner by the change of zoom left after
    // clamping, so nothing moves at the limit. From zoom 1 to 2 about x = 500, a corner at 0 goes
    // to -500.
    _pan = fixed + (_pan - fixed) * (zoom / _imgZoom);
    _imgZoom = zoom;
    ApplyImageTransform();
}

void Viewport::ZoomAt(float targetZoom, Point screen) {
    const auto fromBottomLeft = _viewport.LocalFromScreen(screen);
    ZoomAtLocal(targetZoom, fromBottomLeft ? *fromBottomLeft - Point{0, _side} : _pan);
}

void Viewport::PanByScreen(Point fromScreen, Point toScreen) {
    const auto from = _viewport.LocalFromScreen(fromScreen);
    const auto to = _viewport.LocalFromScreen(toScreen);
    if (!from || !to)
        return;
    _pan = _pan + (*to - *from);
    ApplyImageTransform();
}

void Viewport::EndGestures() {
    _touchPanning = _mousePanning = false;
    _prevPinchDist = 0;
}

void Viewport::HandleInput(const ui::Input& input, ui::Node& transportStrip) {
    const auto& touches = input.Touches;
    const Point pointer = touches.empty() ? input.MousePosition : touches[0].Position;
    if (IsOver(&transportStrip, pointer) || IsOver(_zoomControls, pointer)) {
        EndGestures();
        return;
    }

    // After a pinch, the finger that stays down does not drag until it is lifted and put down
    // anew.
    if (touches.size() != 1)
        _touchPanning = false;
    if (touches.size() < 2)
        _prevPinchDist = 0;

    if (touches.empty())
        HandleMouse(input);
    else if (touches.size() == 1)
        FollowDrag(_touchPanning, touches[0].BeganThisFrame, pointer);
    else
        HandlePinch(touches[0].Position, touches[1].Position);
}

void Viewport::HandlePinch(Point firstScreen, Point secondScreen) {
    const Point middle = (firstScreen + secondScreen) * 0.5f;
    // A middle outside the viewport counts as no pinch, so the first frame back inside only
    // records its distance and the zoom does not jump. Growing from 200 to 220 at zoom 1.5 gives
    // 1.65.
    const float distance = OverViewport(middle) ? (secondScreen - firstScreen).Length() : 0;
    if (distance > 0 && _prevPinchDist > 0)
        ZoomAt(distance / _prevPinchDist * _imgZoom, middle);
    _prevPinchDist = distance;
}

void Viewport::HandleMouse(const ui::Input& input) {
    if (std::abs(input.Wheel) > WheelDeadZone && OverViewport(input.MousePosition)) {
        // With the exponential, equal turns up and down cancel out: one step multiplies the zoom
        // by about 1.03. The limit on steps keeps one frame's factor between about 0.74 and 1.35.
        const float steps = std::clamp(input.Wheel, -MaxWheelSteps, MaxWheelSteps);
        ZoomAt(_imgZoom * std::exp(ZoomPerWheelStep * steps), input.MousePosition);
    }
    if (input.MouseHeld)
        FollowDrag(_mousePanning, input.MousePressedThisFrame, input.MousePosition);
    else
        _mousePanning = false;
}

void Viewport::FollowDrag(bool& panning, bool pressedThisFrame, Point screen) {
    // A press always starts afresh: the previous drag may have ended within this same frame, somewhere else.
    if (pressedThisFrame)
        panning = OverViewport(screen);
    else if (panning)
        PanByScreen(_panLastPos, screen);
    _panLastPos = screen;
}

} // namespace quorvane
