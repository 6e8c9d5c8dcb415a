// The root of the user interface: it fills the screen, paints the tree and routes input into it.
#pragma once

#include "platform/image/Texture.h"
#include "platform/loop/Callbacks.h"
#include "platform/ui/Input.h"
#include "platform/ui/Node.h"

#include <vector>

class QKeyEvent;

namespace quorvane::ui {

class InputField;

/// It is always `width` units wide and has the shape of the device's screen.
class Canvas : public Node {
public:
    Canvas(std::string name, float width);

    /// Physical pixels a canvas unit.
    [[nodiscard]] float PixelsPerUnit() const override;

    /// The part of the canvas that holds everything that has changed since the last Draw, if anything has.
    [[nodiscard]] std::optional<Rect> ChangedArea();
    /// The painter's units must be physical pixels.
    void Draw(QPainter& painter);
    /// What the screen shows.
    [[nodiscard]] platform::Texture Screenshot();

    /// Leaves out the mouse and the fingers that are a dialog's: those that went down while one was in front, or where
    /// the screen did not yet show the dialogs as they are, and those held as one came up in front. What lies behind
    /// a dialog follows none of them, not even once it has gone, as a press on it takes nothing behind it.
    [[nodiscard]] const Input& GetInput();
    /// While off, no control is pressed, dragged, scrolled or typed into; GetInput still follows the user.
    void SetControlsEnabled(bool enabled);

    // What the window, or a test, reports. Points are screen pixels from the bottom-left. An error in a handler is
    // logged.
    void MouseDown(Point screen);
    void MouseMove(Point screen);
    void MouseUp(Point screen);
    void Wheel(Point screen, float steps);
    void TouchDown(int id, Point screen);
    void TouchMove(int id, Point screen);
    void TouchUp(int id, Point screen);
    /// The system took the fingers and the mouse away: nothing is tapped.
    void CancelPointers();
    void KeyDown(QKeyEvent& key);

private:
    /// Before the changed area is told or painted.
    void SettleDueLooks();
    /// The mouse or the first finger, from its press to its release.
    struct Gesture {
        int PointerId = 0;
        Point Start;
        Point Last;
        std::weak_ptr<Node> Pressed;
        std::weak_ptr<Node> Draggable;
        bool Dragging = false;
        /// The dialog in front as the press began, and once the press had been handled, which may have brought one up.
        std::weak_ptr<Node> Dialog;
        std::weak_ptr<Node> DialogAfterPress;
    };

    [[nodiscard]] Rect RootRect() const override;
    template <class Accepts>
    std::shared_ptr<Node> NearestAt(Point screen, Accepts accepts);
    void PointerDown(int id, Point screen);
    void PointerMove(int id, Point screen);
    void PointerUp(int id, Point screen);
    void EndGesture(bool tapped);
    /// The node that takes DialogKeys on the way down from the canvas through the child in front at each level, if
    /// there is one: what the user sees in front of all else.
    [[nodiscard]] std::shared_ptr<Node> FrontDialog() const;
    /// Whether the node lies outside the dialog, if there is one.
    [[nodiscard]] static bool IsBehind(const Node& node, const Node* dialog);
    /// Whether a dialog has come up in front during the press that the press did not bring up itself.
    [[nodiscard]] bool DialogCameUpDuringPress() const;
    /// Whether the screen shows other than a press or the wheel at that point would act on: the dialog in front has
    /// come up since the last frame that painted, so that the user has not seen it yet, or there is none and that
    /// frame showed one there, which the user still sees.
    [[nodiscard]] bool DialogUnseenAt(Point screen);
    /// Whether the mouse or finger going down there is a dialog's, which GetInput then leaves out till it is lifted.
    [[nodiscard]] bool GoesToDialog(int id, Point screen);
    /// With a dialog in front, what is held is the dialog's from now on.
    void LeavePointersToDialog();
    void Focus(const std::shared_ptr<InputField>& field);
    void EndFrame();

    float _width;
    Input _input;
    bool _controlsEnabled = true;
    std::optional<Gesture> _gesture;
    /// The pointers that GetInput leaves out, by id.
    std::vector<int> _dialogPointers;
    std::weak_ptr<InputField> _focused;
    /// The dialog in front as the last frame that painted ended, and its bounds on the canvas.
    std::weak_ptr<Node> _dialogOnScreen;
    std::optional<Rect> _dialogArea;
    platform::Subscription _onPresent;
};

} // namespace quorvane::ui
