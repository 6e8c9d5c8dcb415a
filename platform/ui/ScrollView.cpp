#include "platform/ui/ScrollView.h"

#include "platform/loop/FrameLoop.h"

#include <algorithm>

namespace quorvane::ui {

namespace {

/// The share of its speed that a glide keeps over one second.
constexpr float GlideRetention = 0.1f;
/// The time over which the speed of a drag is averaged.
constexpr float DragSmoothingSeconds = 0.05f;
constexpr float RestingSpeed = 10;
constexpr float CatchableSpeed = 150;

} // namespace

void ScrollView::SetContent(Node& content) {
    _content = &content;
    content.Parent()->SetClipsChildren(true);
}

void ScrollView::ScrollToTop() {
    StopGliding();
    Change(_offset, 0.0f);
}

float ScrollView::Offset() {
    const float hidden = _content->Size().Y - _content->Parent()->Size().Y;
    return std::clamp(_offset, 0.0f, std::max(hidden, 0.0f));
}

bool ScrollView::ScrollBy(float distance) {
    const float before = Offset();
    Change(_offset, before + distance);
    _offset = Offset();
    return _offset != before;
}

void ScrollView::OnArranged() {
    if (!_content)
        return;
    Rect& content = ArrangedRect(*_content);
    const float hidden = content.Height - ArrangedRect(*_content->Parent()).Height;
    if (hidden > 0)
        content.Y = std::clamp(_offset, 0.0f, hidden) - hidden;
}

void ScrollView::OnWheel(float steps) {
    StopGliding();
    ScrollBy(-steps * UnitsPerWheelStep);
}

bool ScrollView::StopGliding() {
    _onUpdate = nullptr;
    _dragging = false;
    _draggedThisFrame = 0;
    return std::abs(std::exchange(_unitsPerSecond, 0.0f)) > CatchableSpeed;
}

void ScrollView::OnDrag(Point fromLocal, Point toLocal) {
    if (!std::exchange(_dragging, true)) {
        platform::FrameLoop& loop = platform::FrameLoop::Current();
        _onUpdate = loop.Update.Add([this, &loop] { Animate(loop.DeltaTime()); });
    }
    _draggedThisFrame += toLocal.Y - fromLocal.Y;
    ScrollBy(toLocal.Y - fromLocal.Y);
}

void ScrollView::OnDragEnd() {
    _dragging = false;
}

void ScrollView::Animate(float seconds) {
    if (seconds <= 0)
        return;
    if (_dragging) {
        const float speed = std::exchange(_draggedThisFrame, 0.0f) / seconds;
        _unitsPerSecond = std::lerp(_unitsPerSecond, speed, std::min(seconds / DragSmoothingSeconds, 1.0f));
        return;
    }
    _unitsPerSecond *= std::pow(GlideRetention, seconds);
    if (std::abs(_unitsPerSecond) < RestingSpeed || !IsShown() || !ScrollBy(_unitsPerSecond * seconds))
        StopGliding();
}

} // namespace quorvane::ui
