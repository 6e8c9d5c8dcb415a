// A view that scrolls its content vertically.
#pragma once

#include "platform/loop/Callbacks.h"
#include "platform/ui/Image.h"

namespace quorvane::ui {

/// Scrolls by wheel and by drag, glides on after a flick, and stops at its ends. Content that fits the viewport stays
/// where it is placed.
class ScrollView : public Image {
public:
    static constexpr float UnitsPerWheelStep = 40;

    explicit ScrollView(Color background = Clear) : Image(background) {}

    /// `content` is a child of the viewport, which is a descendant of this view and now clips it.
    void SetContent(Node& content);
    void ScrollToTop();
    /// How far the content's top has moved above the viewport's.
    [[nodiscard]] float Offset();

    void OnWheel(float steps);
    /// Whether it was still moving fast enough for the user to have meant to catch it.
    bool StopGliding();

protected:
    void OnArranged() override;
    [[nodiscard]] bool TakesDrags() const override { return true; }
    void OnDrag(Point fromLocal, Point toLocal) override;
    void OnDragEnd() override;

private:
    /// False when the content is at that end already.
    bool ScrollBy(float distance);
    void Animate(float seconds);

    Node* _content = nullptr;
    float _offset = 0;
    float _unitsPerSecond = 0;
    float _draggedThisFrame = 0;
    bool _dragging = false;
    /// Held only while it is dragged or glides.
    platform::Subscription _onUpdate;
};

} // namespace quorvane::ui
