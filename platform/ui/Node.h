// One object of the user-interface tree.
#pragma once

#include "platform/ui/Placement.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class QPainter;
class QRectF;
class QTransform;

namespace quorvane::ui {

/// Stacks the active children from the top, each as wide as the list less its padding and as high as it prefers.
struct ListLayout {
    float Spacing = 0;
    Insets Padding;
    /// The list is as wide as its widest child, whatever its placement says.
    bool FitWidth = false;
};

/// Sets the active children out in rows of square cells from the top-left.
struct GridLayout {
    int Columns = 1;
    float CellSize = 0;
    float Spacing = 0;
    Insets Padding;
};

/// The keys that answer a dialog on the desktop.
enum class DialogKey {
    /// Return or Enter: the default button.
    Choose,
    /// Escape: the cancelling button, or the only one.
    Cancel
};

/// A named rectangle that draws nothing itself. A parent owns its children and they are drawn in order, later ones in
/// front; a reference to a child holds until its parent's DestroyChildren. Rectangles are worked out when they are
/// asked for, so they are always current. Main thread only.
///
/// There are three frames of coordinates, all with y upward: a node's local plane (canvas units from its own
/// bottom-left corner, before its scale and turn), the canvas (canvas units) and the screen (physical pixels).
class Node : public std::enable_shared_from_this<Node> {
public:
    Node() = default;
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    /// Makes a child in front of the others; `args` go to its constructor. In a list or grid the placement is unused.
    template <class T = Node, class... Args>
    T& Add(std::string_view name, const Placement& placement = {}, Args&&... args) {
        auto child = std::make_shared<T>(std::forward<Args>(args)...);
        Adopt(child, name, placement);
        return *child;
    }
    /// Safe inside a child's own tap handler.
    void DestroyChildren();
    void MoveToFront();

    [[nodiscard]] const std::string& Name() const { return _name; }
    [[nodiscard]] Node* Parent() const { return _parent; }
    [[nodiscard]] const std::vector<std::shared_ptr<Node>>& Children() const { return _children; }
    /// The first descendant of that name, or null. In "Card/Title" each name is looked for below the one before it.
    [[nodiscard]] Node* Find(std::string_view path) const;

    /// An inactive node and everything in it is neither drawn nor hit.
    void SetActive(bool active);
    [[nodiscard]] bool IsActive() const { return _active; }
    /// Active, with all of its parents.
    [[nodiscard]] bool IsShown() const { return _active && (!_parent || _parent->IsShown()); }

    void Place(const Placement& placement);
    [[nodiscard]] const Placement& GetPlacement() const { return _placement; }
    /// About the pivot, with the children; a negative factor mirrors.
    void SetScale(Point scale);
    void SetClockwiseTurn(float degrees);
    /// Children are neither drawn nor hit outside this node's rectangle.
    void SetClipsChildren(bool clips);
    /// Whether a pointer over this node stops here, or reaches what lies behind it.
    void SetCatchesPointer(bool catches) { _catchesPointer = catches; }

    /// A list or a grid takes its height from its children.
    void SetLayout(const ListLayout& list);
    void SetLayout(const GridLayout& grid);
    /// The height of this node as a row of a list, in place of the height of its content.
    void SetPreferredHeight(float height);

    [[nodiscard]] Point Size();
    /// The bounds on the canvas, after every scale and turn.
    [[nodiscard]] Rect CanvasRect();
    /// Nothing when the node is scaled to zero.
    [[nodiscard]] std::optional<Point> LocalFromScreen(Point screen);
    [[nodiscard]] bool ContainsScreenPoint(Point screen);

protected:
    /// Draws into (0, 0) - `size`; here alone y grows downward, as Qt has it.
    virtual void Paint(QPainter& /*painter*/, Point /*size*/) {}
    /// Applies to the node and everything in it.
    [[nodiscard]] virtual float Opacity() const { return 1; }
    [[nodiscard]] virtual float ContentWidth();
    [[nodiscard]] virtual float ContentHeight(float width);
    /// Called once the rectangles of everything in this node are known.
    virtual void OnArranged() {}
    /// Called when SetActive makes this node inactive.
    virtual void OnDeactivated() {}

    // A press goes to the nearest node at or above the one that was hit that takes presses, and likewise a drag.
    // Points are in the local plane.
    [[nodiscard]] virtual bool TakesPresses() const { return false; }
    virtual void OnPress(Point /*local*/) {}
    /// `tapped` is false when the pointer was released elsewhere or began a drag.
    virtual void OnRelease(bool /*tapped*/) {}
    [[nodiscard]] virtual bool TakesDrags() const { return false; }
    virtual void OnDrag(Point /*fromLocal*/, Point /*toLocal*/) {}
    virtual void OnDragEnd() {}
    /// On the desktop the canvas gives a DialogKey to its child in front, when that child takes them.
    [[nodiscard]] virtual bool TakesDialogKeys() const { return false; }
    virtual void OnDialogKey(DialogKey /*key*/) {}

    /// Replaces `field` and asks for a new layout and paint, unless the value is the same.
    template <class T>
    bool Change(T& field, const T& value) {
        if (field == value)
            return false;
        field = value;
        Invalidate();
        return true;
    }
    void Invalidate();
    /// In place of Invalidate, for a change that shows only within `local`, in the coordinates that Paint draws in.
    void InvalidateLooks(const QRectF& local);
    /// Whether InvalidateLooks would ask for a paint of its area alone: the node is shown and arranged, and its
    /// content decides no row's height. Otherwise it asks for a new layout, as Invalidate does.
    [[nodiscard]] bool LooksChangeAlone();
    /// Asks for SettleLooks to be called before the canvas next tells what changed or paints, for a node whose changed
    /// area costs less to find once then than at every change before it.
    void SettleLooksBeforePaint();
    virtual void SettleLooks() {}
    /// The rectangle of the last layout, from the parent's bottom-left corner.
    static Rect& ArrangedRect(Node& node) { return node._rect; }

    // For a node that draws what lies beneath it from a picture it keeps, so that a paint of a change within it need
    // not draw what it covers again.
    /// Asked of a parent's shown children from the last, before any of them is drawn, with the painter in the parent's
    /// frame: true where this node's paint hides every pixel of the area being painted, so that the children before it
    /// are left out.
    [[nodiscard]] virtual bool HidesBeneath(QPainter& /*painter*/) { return false; }
    /// Changes within this node leave its picture of what lies beneath as it is.
    void SetPicturesBeneath() { _picturesBeneath = true; }
    /// Counts the changes asked for to what the canvas shows, other than those within a node that pictures what lies
    /// beneath it.
    [[nodiscard]] std::uint64_t ChangesOnCanvas() { return Root()._changesShown; }
    /// Draws the parent's children before this node into `painter`, whose transform is the parent's as PaintTree gives
    /// it, then this node's own looks without its children.
    void PaintBeneathAndSelf(QPainter& painter, const QRectF& visibleOnDevice);

private:
    friend class Canvas;

    void Adopt(const std::shared_ptr<Node>& child, std::string_view name, const Placement& placement);
    Node& Root();
    /// For the root: its own rectangle, and screen pixels a unit.
    [[nodiscard]] virtual Rect RootRect() const { return _placement.RectIn({}); }
    [[nodiscard]] virtual float PixelsPerUnit() const { return 1; }

    void EnsureArranged();
    void Arrange(const Rect& rect);
    void ArrangeList(const ListLayout& list);
    void ArrangeGrid(const GridLayout& grid);
    void ArrangePlaced(Node& child) const;
    [[nodiscard]] float PreferredHeight(float width);
    [[nodiscard]] bool HasLayout() const { return !std::holds_alternative<std::monostate>(_layout); }

    // Both map between planes whose y grows downward from the top-left corner.
    [[nodiscard]] QTransform ParentFromLocal() const;
    [[nodiscard]] QTransform RootFromLocal() const;
    void PaintTree(QPainter& painter, const QRectF& visibleOnDevice);
    /// The first child that a paint draws: the last one that hides all beneath it, or the first of all.
    [[nodiscard]] size_t FirstPainted(QPainter& painter);
    void CountChange();
    /// Calls SettleLooks of the nodes that asked for it since the last time, those that are still in this tree.
    void SettleAskers();
    Node* HitTest(Point screen);
    /// Shown, and `screen` lies on it within every ancestor that clips it, whatever lies in front of it.
    [[nodiscard]] bool ShowsAt(Point screen);

    std::string _name;
    Node* _parent = nullptr;
    std::vector<std::shared_ptr<Node>> _children;
    Placement _placement;
    Point _scale{1, 1};
    float _clockwiseTurn = 0;
    std::variant<std::monostate, ListLayout, GridLayout> _layout;
    std::optional<float> _preferredHeight;
    Rect _rect;
    bool _active = true;
    bool _clipsChildren = false;
    bool _catchesPointer = false;
    bool _picturesBeneath = false;
    // Only the root's are used.
    bool _needsLayout = true;
    bool _needsPaint = true;
    /// The nodes that have asked for SettleLooks, as a line of progress does before every paint: the whole tree,
    /// every screen's, is not worth walking to find them.
    std::vector<std::weak_ptr<Node>> _looksDue;
    /// A dialog has come up since the canvas last presented a frame that paints, which may not show it yet.
    bool _dialogCameUp = false;
    /// The part of the canvas to paint when not all of it needs that.
    std::optional<Rect> _changedArea;
    /// Counts what ChangesOnCanvas counts.
    std::uint64_t _changesShown = 0;
};

} // namespace quorvane::ui
