#include "platform/ui/Canvas.h"

#include "platform/image/QtImage.h"
#include "platform/loop/FrameLoop.h"
#include "platform/system/Device.h"
#include "platform/ui/InputField.h"
#include "platform/ui/ScrollView.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <utility>

namespace quorvane::ui {

using platform::Device;
namespace Log = platform::Log;

namespace {

constexpr int MousePointerId = -1;

/// How far a pointer may wander before its press becomes a drag.
float DragThresholdPixels() {
    constexpr float Least = 10;
    constexpr float Inches = 0.08f;
    return std::max(Least, Device::Current().Dpi * Inches);
}

} // namespace

Canvas::Canvas(std::string name, float width)
    : _width(width), _onPresent(platform::FrameLoop::Current().Present.Add([this] { EndFrame(); })) {
    _name = std::move(name);
}

float Canvas::PixelsPerUnit() const {
    return static_cast<float>(Device::Current().ScreenWidth) / _width;
}

Rect Canvas::RootRect() const {
    const Device& device = Device::Current();
    return {0, 0, _width, _width * static_cast<float>(device.ScreenHeight) / static_cast<float>(device.ScreenWidth)};
}

void Canvas::SettleDueLooks() {
    SettleAskers();
}

std::optional<Rect> Canvas::ChangedArea() {
    SettleDueLooks();
    EnsureArranged();
    return _needsPaint ? _rect : _changedArea;
}

void Canvas::Draw(QPainter& painter) {
    SettleDueLooks();
    EnsureArranged();
    _needsPaint = false;
    _changedArea.reset();
    painter.save();
    painter.setRenderHints(QPainter::SmoothPixmapTransform | QPainter::TextAntialiasing);
    painter.scale(PixelsPerUnit(), PixelsPerUnit());
    PaintTree(painter, painter.transform().mapRect(QRectF(0, 0, _rect.Width, _rect.Height)));
    painter.restore();
}

platform::Texture Canvas::Screenshot() {
    QImage image(Device::Current().ScreenWidth, Device::Current().ScreenHeight, QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter painter(&image);
    Draw(painter);
    painter.end();
    return platform::FromQImage(std::move(image));
}

void Canvas::SetControlsEnabled(bool enabled) {
    _controlsEnabled = enabled;
    if (!enabled)
        EndGesture(false);
}

const Input& Canvas::GetInput() {
    LeavePointersToDialog();
    return _input;
}

void Canvas::MouseDown(Point screen) {
    _input.MousePosition = screen;
    _input.MouseHeld = _input.MousePressedThisFrame = !GoesToDialog(MousePointerId, screen);
    PointerDown(MousePointerId, screen);
}

void Canvas::MouseMove(Point screen) {
    _input.MousePosition = screen;
    PointerMove(MousePointerId, screen);
}

void Canvas::MouseUp(Point screen) {
    _input.MousePosition = screen;
    _input.MouseHeld = false;
    std::erase(_dialogPointers, MousePointerId);
    PointerUp(MousePointerId, screen);
}

void Canvas::Wheel(Point screen, float steps) {
    _input.MousePosition = screen;
    // What it would scroll lies under a dialog that the screen does not show yet, or behind one that it still shows,
    // and would move where the user cannot see it.
    if (DialogUnseenAt(screen))
        return;
    // A dialog keeps the wheel for its own lists: what it covers, such as a picture that the wheel zooms, stays put.
    if (!NearestAt(screen, &Node::TakesDialogKeys))
        _input.Wheel += steps;
    const auto isScrollView = [](const Node& node) { return dynamic_cast<const ScrollView*>(&node) != nullptr; };
    if (const auto view = _controlsEnabled ? NearestAt(screen, isScrollView) : nullptr)
        static_cast<ScrollView&>(*view).OnWheel(steps);
}

void Canvas::TouchDown(int id, Point screen) {
    if (!GoesToDialog(id, screen))
        _input.Touches.push_back({id, screen, true});
    // A second finger makes a pinch, which is no tap.
    const auto dialogFingers = std::ranges::count_if(_dialogPointers, [](int held) { return held != MousePointerId; });
    if (_input.Touches.size() + static_cast<std::size_t>(dialogFingers) == 1)
        PointerDown(id, screen);
    else
        EndGesture(false);
}

void Canvas::TouchMove(int id, Point screen) {
    if (const auto touch = std::ranges::find(_input.Touches, id, &Input::Touch::Id); touch != _input.Touches.end())
        touch->Position = screen;
    PointerMove(id, screen);
}

void Canvas::TouchUp(int id, Point screen) {
    std::erase_if(_input.Touches, [id](const Input::Touch& touch) { return touch.Id == id; });
    std::erase(_dialogPointers, id);
    PointerUp(id, screen);
}

void Canvas::CancelPointers() {
    _input.Touches.clear();
    _input.MouseHeld = false;
    _dialogPointers.clear();
    EndGesture(false);
}

void Canvas::KeyDown(QKeyEvent& key) {
    if (key.key() == Qt::Key_Escape && !key.isAutoRepeat())
        _input.EscapePressedThisFrame = true;
    if (!_controlsEnabled)
        return;
    const bool endsEditing = key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape;
    // A phone's Escape is its Back key, and a held key would answer each dialog that comes up after the first.
    const bool answers = endsEditing && !key.isAutoRepeat() && !Device::Current().IsMobile();
    // Found before the field's editing ends, which may bring up a dialog of its own that this key must not answer.
    const auto dialog = FrontDialog();
    // The keys of a field behind the dialog in front are the dialog's: the field keeps its text and its focus for when
    // the dialog has gone.
    if (const auto field = _focused.lock(); field && !IsBehind(*field, dialog.get())) {
        if (!endsEditing)
            return field->Edit(key);
        Focus(nullptr);
    }
    if (answers && dialog && dialog->IsShown()) {
        // A press that began with this dialog in front was made for what it asks now: once the key has answered, its
        // release would answer whatever the dialog comes up with next, unseen. One that began before the dialog came
        // up of its own was made for what lies behind it, which its release would tap once the dialog has gone.
        if (_gesture && (_gesture->Dialog.lock() == dialog || DialogCameUpDuringPress()))
            EndGesture(false);
        const DialogKey dialogKey = key.key() == Qt::Key_Escape ? DialogKey::Cancel : DialogKey::Choose;
        Log::Guarded([&] { dialog->OnDialogKey(dialogKey); });
    }
}

template <class Accepts>
std::shared_ptr<Node> Canvas::NearestAt(Point screen, Accepts accepts) {
    for (Node* node = HitTest(screen); node && node != this; node = node->_parent) {
        if (std::invoke(accepts, *node))
            return node->shared_from_this();
    }
    return nullptr;
}

void Canvas::PointerDown(int id, Point screen) {
    if (!_controlsEnabled || _gesture)
        return;
    // The user aimed at what the screen showed there. A dialog that has come up since, as a notice does when loads
    // end, now covers it: the press would answer it unseen, and what lies behind it is no longer the user's to tap.
    // One that has just gone is still shown, as the second press of a double click on its OK finds it: the press
    // would tap what lies behind it unseen.
    if (DialogUnseenAt(screen))
        return;
    auto pressed = NearestAt(screen, &Node::TakesPresses);
    const auto draggable = NearestAt(screen, &Node::TakesDrags);
    // Catching a list that still glides only stops it.
    if (auto* view = dynamic_cast<ScrollView*>(draggable.get()); view && view->StopGliding())
        pressed = nullptr;

    _gesture = Gesture{id, screen, screen, pressed, draggable, draggable && draggable == pressed, FrontDialog(), {}};
    // A press on the dialog in front leaves a field behind it as it was, unless it is a field of the dialog's own.
    const auto field = std::dynamic_pointer_cast<InputField>(pressed);
    const auto focused = _focused.lock();
    if (field || !focused || !IsBehind(*focused, _gesture->Dialog.lock().get()))
        Focus(field);
    if (pressed)
        Log::Guarded([&] { pressed->OnPress(pressed->LocalFromScreen(screen).value_or(Point{})); });
    if (_gesture)
        _gesture->DialogAfterPress = FrontDialog();
}

void Canvas::PointerMove(int id, Point screen) {
    const auto dragged = _gesture && _gesture->PointerId == id ? _gesture->Draggable.lock() : nullptr;
    if (!dragged || !dragged->IsShown())
        return;
    // What lies behind a dialog that came up of its own is dragged no further, as its release would tap nothing.
    if (DialogCameUpDuringPress())
        return EndGesture(false);
    if (!_gesture->Dragging) {
        if ((screen - _gesture->Start).Length() < DragThresholdPixels())
            return;
        _gesture->Dragging = true;
        if (const auto pressed = std::exchange(_gesture->Pressed, {}).lock())
            pressed->OnRelease(false);
    }
    const auto from = dragged->LocalFromScreen(std::exchange(_gesture->Last, screen));
    const auto to = dragged->LocalFromScreen(screen);
    if (from && to)
        Log::Guarded([&] { dragged->OnDrag(*from, *to); });
}

void Canvas::PointerUp(int id, Point screen) {
    if (!_gesture || _gesture->PointerId != id)
        return;
    if (DialogCameUpDuringPress())
        return EndGesture(false);
    const auto pressed = _gesture->Pressed.lock();
    // A dialog that came up in front during the press, as one that tells of a failure when the press ends a field's
    // editing, would take the release and leave the user to press again: then only the pressed control is asked.
    const auto dialog = FrontDialog();
    const bool broughtUp = dialog && dialog != _gesture->Dialog.lock();
    EndGesture(pressed && (broughtUp ? pressed->ShowsAt(screen) : pressed == NearestAt(screen, &Node::TakesPresses)));
}

std::shared_ptr<Node> Canvas::FrontDialog() const {
    for (const Node* node = this;;) {
        const auto front = std::ranges::find_if(node->_children.rbegin(), node->_children.rend(),
                                                [](const auto& child) { return child->IsActive(); });
        if (front == node->_children.rend())
            return nullptr;
        if ((*front)->TakesDialogKeys())
            return *front;
        node = front->get();
    }
}

bool Canvas::IsBehind(const Node& node, const Node* dialog) {
    if (!dialog)
        return false;
    for (const Node* within = &node; within; within = within->_parent) {
        if (within == dialog)
            return false;
    }
    return true;
}

bool Canvas::DialogCameUpDuringPress() const {
    // One that came up of its own, as a notice does when loads end, was not seen as the press began: the press would
    // act behind it, or go on acting as if it had never come once it has gone.
    const auto dialog = FrontDialog();
    return _gesture && dialog && dialog != _gesture->DialogAfterPress.lock();
}

bool Canvas::DialogUnseenAt(Point screen) {
    if (const auto dialog = FrontDialog())
        return _dialogCameUp || dialog != _dialogOnScreen.lock();
    return _dialogArea && _dialogArea->Contains(screen * (1 / PixelsPerUnit()));
}

bool Canvas::GoesToDialog(int id, Point screen) {
    std::erase(_dialogPointers, id);
    if (!FrontDialog() && !DialogUnseenAt(screen))
        return false;
    _dialogPointers.push_back(id);
    return true;
}

void Canvas::LeavePointersToDialog() {
    if (!FrontDialog())
        return;
    for (const Input::Touch& touch : _input.Touches)
        _dialogPointers.push_back(touch.Id);
    _input.Touches.clear();
    if (std::exchange(_input.MouseHeld, false))
        _dialogPointers.push_back(MousePointerId);
    _input.MousePressedThisFrame = false;
}

void Canvas::EndGesture(bool tapped) {
    const std::optional<Gesture> gesture = std::exchange(_gesture, std::nullopt);
    if (!gesture)
        return;
    if (const auto dragged = gesture->Draggable.lock(); dragged && gesture->Dragging)
        dragged->OnDragEnd();
    if (const auto pressed = gesture->Pressed.lock())
        Log::Guarded([&] { pressed->OnRelease(tapped); });
}

void Canvas::Focus(const std::shared_ptr<InputField>& field) {
    const auto before = std::exchange(_focused, field).lock();
    if (before == field)
        return;
    if (before)
        Log::Guarded([&] { before->SetEditing(false); });
    if (field)
        field->SetEditing(true);
}

void Canvas::EndFrame() {
    for (Input::Touch& touch : _input.Touches)
        touch.BeganThisFrame = false;
    _input.MousePressedThisFrame = _input.EscapePressedThisFrame = false;
    _input.Wheel = 0;
    if (const auto field = _focused.lock(); field && !field->IsShown())
        Focus(nullptr);
    if (DialogCameUpDuringPress())
        EndGesture(false);
    LeavePointersToDialog();
    // The window paints in this frame's Present too, before any input that follows it.
    if (platform::FrameLoop::Current().PaintsThisFrame()) {
        const auto dialog = FrontDialog();
        _dialogOnScreen = dialog;
        _dialogArea = dialog ? std::optional(dialog->CanvasRect()) : std::nullopt;
        _dialogCameUp = false;
    }
}

} // namespace quorvane::ui
