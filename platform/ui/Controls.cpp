/*
 * Turns presses, releases and drags into a switch that flips and a whole number that slides, and
 * mirrors both in nodes that the owner supplies. Setters move value and nodes silently; the user's
 * changes end in the callback. A press on a slider notes where the handle was taken, then runs
 * through the drag code.
 */
#include "platform/ui/Controls.h"

#include "platform/ui/QtStyle.h"

#include <QPainter>

#include <algorithm>

namespace quorvane::ui {

Toggle::Toggle(bool on, std::function<void(bool)> onChange) : _on(on), _onChange(std::move(onChange)) {
    SetCatchesPointer(true);
}

void Toggle::SetOnGraphic(Node& graphic) {
    _onGraphic = &graphic;
    graphic.SetActive(_on);
}

void Toggle::Paint(QPainter& painter, Point size) {
    constexpr Color PressHighlight = White.WithAlpha(0.1f);
    if (_pressed)
        painter.fillRect(QRectF(0, 0, size.X, size.Y), ToQColor(PressHighlight));
}

void Toggle::OnPress(Point /*local*/) {
    Change(_pressed, true);
}

void Toggle::OnRelease(bool tapped) {
    Change(_pressed, false);
    if (!tapped)
        return;
    // State and graphic change before the callback, so a handler that asks IsOn gets the new
    // answer.
    _on = !_on;
    if (_onGraphic)
        _onGraphic->SetActive(_on);
    _onChange(_on);
}

Slider::Slider(std::function<void(int)> onChange) : _onChange(std::move(onChange)) {
    SetCatchesPointer(true);
}

void Slider::SetParts(Node& fill, Node& handle) {
    _fill = &fill;
    _handle = &handle;
    SetValue(_value);
}

void Slider::SetRange(int min, int max) {
    _min = min;
    // std::clamp needs an upper bound that is not below the lower one, so a smaller max is raised
    // to min.
    _max = std::max(min, max);
    SetValue(_value);
}

void Slider::SetValue(int value) {
    _value = std::clamp(value, _min, _max);
    if (!_handle)
        return;
    Placement fill = _fill->GetPlacement();
    Placement handle = _handle->GetPlacement();
    fill.AnchorMax.X = handle.AnchorMin.X = handle.AnchorMax.X = Fraction();
    _fill->Place(fill);
    _handle->Place(handle);
}

float Slider::Fraction() const {
    return _max > _min ? static_cast<float>(_value - _min) / static_cast<float>(_max - _min) : 0;
}

float Slider::CanvasXOf(Point local) {
    return CanvasRect().At({local.X / Size().X, 0}).X;
}

void Slider::OnPress(Point local) {
    if (!_handle)
        return;
    const Rect handle = _handle->CanvasRect();
    const float offset = CanvasXOf(local) - handle.Centre().X;
    // A handle taken off its middle keeps that distance to the pointer and does not jump; a press
    // elsewhere brings its middle to the pointer.
    _grabOffset = std::abs(offset) <= handle.Width / 2 ? offset : 0;
    OnDrag(local, local);
}

void Slider::OnDrag(Point /*fromLocal*/, Point toLocal) {
    const Rect track = _handle ? _handle->Parent()->CanvasRect() : Rect{};
    if (track.Width <= 0)
        return;
    const float fraction = std::clamp((CanvasXOf(toLocal) - _grabOffset - track.X) / track.Width, 0.0f, 1.0f);
    // With a range of 2 to 6, a fraction of 0.6 gives 2 + round(2.4), which is 4.
    const int value = _min + static_cast<int>(std::lrint(fraction * static_cast<float>(_max - _min)));
    if (value == _value)
        return;
    SetValue(value);
    _onChange(value);
}

} // namespace quorvane::ui
