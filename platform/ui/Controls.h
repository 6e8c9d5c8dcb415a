// Switches and sliders. Their owner builds their looks out of child nodes.
#pragma once

#include "platform/ui/Node.h"

#include <functional>

namespace quorvane::ui {

/// A tap anywhere on it flips it.
class Toggle : public Node {
public:
    Toggle(bool on, std::function<void(bool)> onChange);

    /// The descendant that is shown only while the switch is on.
    void SetOnGraphic(Node& graphic);
    [[nodiscard]] bool IsOn() const { return _on; }

protected:
    void Paint(QPainter& painter, Point size) override;
    [[nodiscard]] bool TakesPresses() const override { return true; }
    void OnPress(Point local) override;
    void OnRelease(bool tapped) override;

private:
    bool _on;
    bool _pressed = false;
    std::function<void(bool)> _onChange;
    Node* _onGraphic = nullptr;
};

/// Chooses a whole number, from left to right. Only the user's changes are reported.
class Slider : public Node {
public:
    explicit Slider(std::function<void(int)> onChange);

    /// Two descendants whose anchors follow the value: `fill` reaches from its parent's left edge to the value, and
    /// `handle` sits on it. The handle's parent is the track that the pointer is measured along.
    void SetParts(Node& fill, Node& handle);
    /// The value is kept within the range.
    void SetRange(int min, int max);
    void SetValue(int value);
    [[nodiscard]] int Min() const { return _min; }
    [[nodiscard]] int Max() const { return _max; }
    [[nodiscard]] int Value() const { return _value; }

protected:
    [[nodiscard]] bool TakesPresses() const override { return true; }
    void OnPress(Point local) override;
    [[nodiscard]] bool TakesDrags() const override { return true; }
    void OnDrag(Point fromLocal, Point toLocal) override;

private:
    [[nodiscard]] float Fraction() const;
    [[nodiscard]] float CanvasXOf(Point local);

    std::function<void(int)> _onChange;
    Node* _fill = nullptr;
    Node* _handle = nullptr;
    int _min = 0;
    int _max = 0;
    int _value = 0;
    /// How far from its middle the handle was taken, in canvas units.
    float _grabOffset = 0;
};

} // namespace quorvane::ui
