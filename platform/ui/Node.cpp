/*
 * Keeps a tree of rectangles, arranges it, finds what lies at a point and paints it. A change
 * merely leaves marks on the root, and questions about size or position first bring a stale
 * arrangement up to date through EnsureArranged. Arranging runs from the root down, and each
 * rectangle is kept relative to its parent's bottom-left with y upwards, whereas the transforms
 * work from the top-left with y downwards. Later children are in front: painting goes through them
 * forwards, hit testing backwards.
 */
#include "platform/ui/Node.h"

#include <QPainter>

#include <algorithm>

namespace quorvane::ui {

namespace {

// Lists and grids use this so that inactive children take up no room. The pointers own nothing and
// are good only while the nodes live.
std::vector<Node*> ActiveOf(const std::vector<std::shared_ptr<Node>>& nodes) {
    std::vector<Node*> active;
    for (const auto& node : nodes) {
        if (node->IsActive())
            active.push_back(node.get());
    }
    return active;
}

/// The length of `count` things in a row, with gaps between them.
float Stacked(float total, std::ptrdiff_t count, float spacing) {
    // Three rows with a total of 90 and a spacing of 5 make 100. The lower limit keeps an empty
    // row from counting a negative gap.
    return total + spacing * static_cast<float>(std::max<std::ptrdiff_t>(count - 1, 0));
}

} // namespace

Node::~Node() {
    // A child that is handling a tap outlives its parent for a moment.
    for (const auto& child : _children)
        child->_parent = nullptr;
}

void Node::Adopt(const std::shared_ptr<Node>& child, std::string_view name, const Placement& placement) {
    child->_name = name;
    child->_placement = placement;
    child->_parent = this;
    _children.push_back(child);
    Invalidate();
}

void Node::DestroyChildren() {
    // The local list keeps the children alive through the loop, while this node is already without
    // them.
    for (const auto& child : std::exchange(_children, {})) {
        child->_parent = nullptr;
        // Set directly and not through SetActive, so OnDeactivated is not called.
        child->_active = false;
    }
    Invalidate();
}

// Needs a parent.
void Node::MoveToFront() {
    auto& siblings = _parent->_children;
    const auto self = std::ranges::find(siblings, this, &std::shared_ptr<Node>::get);
    // The others keep their order: bringing B to the front of A, B, C, D gives A, C, D, B.
    std::rotate(self, self + 1, siblings.end());
    Invalidate();
}

// Searches depth first, and a path may start at any level below this node. For "A/B" a child named
// A is asked for "B", which may again lie deeper than one level; if that fails, the whole path is
// tried beneath the child. An earlier child's descendants therefore win over a later sibling.
Node* Node::Find(std::string_view path) const {
    const size_t slash = path.find('/');
    for (const auto& child : _children) {
        Node* found = nullptr;
        if (child->_name == path.substr(0, slash))
            found = slash == std::string_view::npos ? child.get() : child->Find(path.substr(slash + 1));
        if (found || (found = child->Find(path)))
            return found;
    }
    return nullptr;
}

void Node::SetActive(bool active) {
    if (!Change(_active, active))
        return;
    if (_parent)
        _parent->Invalidate();
    if (!active)
        OnDeactivated();
    else if (TakesDialogKeys() && IsShown())
        Root()._dialogCameUp = true;
}

void Node::Place(const Placement& placement) {
    Change(_placement, placement);
}

void Node::SetScale(Point scale) {
    Change(_scale, scale);
}

void Node::SetClockwiseTurn(float degrees) {
    Change(_clockwiseTurn, degrees);
}

void Node::SetClipsChildren(bool clips) {
    Change(_clipsChildren, clips);
}

void Node::SetLayout(const ListLayout& list) {
    _layout = list;
    Invalidate();
}

void Node::SetLayout(const GridLayout& grid) {
    _layout = grid;
    Invalidate();
}

void Node::SetPreferredHeight(float height) {
    Change(_preferredHeight, std::optional(height));
}

Node& Node::Root() {
    return _parent ? _parent->Root() : *this;
}

void Node::Invalidate() {
    Node& root = Root();
    // Layout is marked stale for a hidden node too, but a repaint is asked for only if the node is
    // shown.
    root._needsLayout = true;
    root._needsPaint |= IsShown();
    CountChange();
}

void Node::CountChange() {
    if (!IsShown())
        return;
    // The search begins at the parent, so a node's own _picturesBeneath does not stop its change
    // from being counted.
    for (const Node* node = _parent; node; node = node->_parent) {
        if (node->_picturesBeneath)
            return;
    }
    ++Root()._changesShown;
}

bool Node::LooksChangeAlone() {
    // A row's content decides its height, and with that the place of the others.
    return IsShown() && !(_parent && _parent->HasLayout()) && !Root()._needsLayout;
}

void Node::InvalidateLooks(const QRectF& local) {
    // When the change may affect more than this node's looks, everything is arranged afresh
    // instead of a single area being marked.
    if (!LooksChangeAlone())
        return Invalidate();
    EnsureArranged();
    CountChange();
    const QRectF bounds = RootFromLocal().mapRect(local);
    // Flips to y upwards: on a canvas 600 high, bounds from 100 to 150 below the top become a Y of
    // 450 and a height of 50.
    const Rect grown{static_cast<float>(bounds.left()), static_cast<float>(Root()._rect.Height - bounds.bottom()),
                     static_cast<float>(bounds.width()), static_cast<float>(bounds.height())};
    // Several changes before the next paint, such as a progress line told of every frame of a video while the screen
    // is painted only now and then, share one area that holds them all.
    std::optional<Rect>& changed = Root()._changedArea;
    if (!changed) {
        changed = grown;
        return;
    }
    const float left = std::min(changed->X, grown.X);
    const float bottom = std::min(changed->Y, grown.Y);
    changed = Rect{left, bottom, std::max(changed->Right(), grown.Right()) - left,
                   std::max(changed->Top(), grown.Top()) - bottom};
}

void Node::SettleLooksBeforePaint() {
    // A weak pointer, so that waiting here does not keep a removed node alive.
    Root()._looksDue.push_back(weak_from_this());
}

void Node::SettleAskers() {
    // The list is taken out first, so a node that asks again while settling joins a new list and
    // does not disturb this loop.
    for (const std::weak_ptr<Node>& asked : std::exchange(_looksDue, {})) {
        // One that has left the tree since is drawn no more.
        if (const std::shared_ptr<Node> node = asked.lock(); node && &node->Root() == this)
            node->SettleLooks();
    }
}

void Node::EnsureArranged() {
    Node& root = Root();
    const Rect rect = root.RootRect();
    root._needsPaint |= rect != root._rect;
    // The exchange comes first so that the mark is cleared in either case. It is cleared before
    // Arrange, which stores the new rectangle at once, so an OnArranged that asks for a size does
    // not start the arrangement again.
    if (std::exchange(root._needsLayout, false) || rect != root._rect)
        root.Arrange(rect);
}

float Node::ContentWidth() {
    const auto* list = std::get_if<ListLayout>(&_layout);
    if (!list)
        return 0;
    float widest = 0;
    for (Node* child : ActiveOf(_children))
        widest = std::max(widest, child->ContentWidth());
    return list->Padding.Left + widest + list->Padding.Right;
}

float Node::ContentHeight(float width) {
    const std::ptrdiff_t count = std::ssize(ActiveOf(_children));
    if (const auto* list = std::get_if<ListLayout>(&_layout)) {
        float rows = 0;
        for (Node* child : ActiveOf(_children))
            rows += child->PreferredHeight(width - list->Padding.Left - list->Padding.Right);
        return list->Padding.Top + Stacked(rows, count, list->Spacing) + list->Padding.Bottom;
    }
    if (const auto* grid = std::get_if<GridLayout>(&_layout)) {
        // Rounds up: 7 children in 3 columns need (7 + 2) / 3 = 3 rows. Columns must not be zero.
        const std::ptrdiff_t rows = (count + grid->Columns - 1) / grid->Columns;
        return grid->Padding.Top + Stacked(static_cast<float>(rows) * grid->CellSize, rows, grid->Spacing) +
               grid->Padding.Bottom;
    }
    return 0;
}

float Node::PreferredHeight(float width) {
    return _preferredHeight ? *_preferredHeight : ContentHeight(width);
}

void Node::Arrange(const Rect& rect) {
    // Stored before the children are arranged, since their places are worked out from it.
    _rect = rect;
    if (const auto* list = std::get_if<ListLayout>(&_layout)) {
        ArrangeList(*list);
    } else if (const auto* grid = std::get_if<GridLayout>(&_layout)) {
        ArrangeGrid(*grid);
    } else {
        // Unlike in lists and grids, inactive children are arranged here as well.
        for (const auto& child : _children)
            ArrangePlaced(*child);
    }
    OnArranged();
}

void Node::ArrangePlaced(Node& child) const {
    Point size = child._placement.SizeIn(_rect.Size());
    // The width must be settled before the height, which for a list depends on it. A list or grid
    // takes its height from its content, whatever its placement says.
    if (const auto* list = std::get_if<ListLayout>(&child._layout); list && list->FitWidth)
        size.X = child.ContentWidth();
    if (child.HasLayout())
        size.Y = child.ContentHeight(size.X);
    child.Arrange(child._placement.RectIn(_rect.Size(), size));
}

void Node::ArrangeList(const ListLayout& list) {
    const float width = _rect.Width - list.Padding.Left - list.Padding.Right;
    // Runs downwards from the top edge. In a height of 100 with a padding of 10 and a spacing of
    // 5, rows of 30 and 20 get their bottoms at 60 and 35.
    float top = _rect.Height - list.Padding.Top;
    for (Node* child : ActiveOf(_children)) {
        const float height = child->PreferredHeight(width);
        child->Arrange({list.Padding.Left, top - height, width, height});
        top -= height + list.Spacing;
    }
}

void Node::ArrangeGrid(const GridLayout& grid) {
    const float pitch = grid.CellSize + grid.Spacing;
    const Point first{grid.Padding.Left, _rect.Height - grid.Padding.Top - grid.CellSize};
    int index = 0;
    for (Node* child : ActiveOf(_children)) {
        // With 3 columns, index 4 lands in row 1, column 1, both counted from zero.
        const auto [row, column] = std::div(index++, grid.Columns);
        child->Arrange({first.X + static_cast<float>(column) * pitch, first.Y - static_cast<float>(row) * pitch,
                        grid.CellSize, grid.CellSize});
    }
}

QTransform Node::ParentFromLocal() const {
    if (!_parent)
        return {};
    const Point pivot = _rect.At(_placement.Pivot);
    // Qt applies the last step first: the pivot is moved to the origin, the node is scaled and
    // turned about it, and the pivot then goes to its place in the parent. With y downwards, a
    // positive angle turns clockwise.
    return QTransform::fromTranslate(pivot.X, _parent->_rect.Height - pivot.Y)
        .rotate(_clockwiseTurn)
        .scale(_scale.X, _scale.Y)
        .translate(_rect.X - pivot.X, pivot.Y - _rect.Top());
}

QTransform Node::RootFromLocal() const {
    // In Qt's order the left factor acts first, so a point passes through its own node before the
    // parent.
    return _parent ? ParentFromLocal() * _parent->RootFromLocal() : QTransform();
}

Point Node::Size() {
    EnsureArranged();
    return _rect.Size();
}

Rect Node::CanvasRect() {
    EnsureArranged();
    // For a turned node this is the upright box around it, which is larger than the node.
    const QRectF bounds = RootFromLocal().mapRect(QRectF(0, 0, _rect.Width, _rect.Height));
    return {static_cast<float>(bounds.left()), static_cast<float>(Root()._rect.Height - bounds.bottom()),
            static_cast<float>(bounds.width()), static_cast<float>(bounds.height())};
}

std::optional<Point> Node::LocalFromScreen(Point screen) {
    EnsureArranged();
    bool invertible = false;
    const QTransform localFromRoot = RootFromLocal().inverted(&invertible);
    // A node scaled to zero has no way back from the screen, so no point lies in it.
    if (!invertible)
        return std::nullopt;
    const Point onCanvas = screen * (1 / Root().PixelsPerUnit());
    const QPointF local = localFromRoot.map(QPointF(onCanvas.X, Root()._rect.Height - onCanvas.Y));
    return Point{static_cast<float>(local.x()), static_cast<float>(_rect.Height - local.y())};
}

bool Node::ContainsScreenPoint(Point screen) {
    const std::optional<Point> local = LocalFromScreen(screen);
    return local && Rect{0, 0, _rect.Width, _rect.Height}.Contains(*local);
}

Node* Node::HitTest(Point screen) {
    // The clip is tested before the children, so their cut-off parts catch nothing. Without
    // clipping, a child can be hit outside its parent.
    if (!_active || (_clipsChildren && !ContainsScreenPoint(screen)))
        return nullptr;
    for (size_t index = _children.size(); index-- > 0;) {
        if (Node* hit = _children[index]->HitTest(screen))
            return hit;
    }
    return _catchesPointer && ContainsScreenPoint(screen) ? this : nullptr;
}

// Looks at activity and clipping only; a node covered by another one still counts as showing.
bool Node::ShowsAt(Point screen) {
    if (!IsShown() || !ContainsScreenPoint(screen))
        return false;
    for (Node* above = _parent; above; above = above->_parent) {
        if (above->_clipsChildren && !above->ContainsScreenPoint(screen))
            return false;
    }
    return true;
}

void Node::PaintTree(QPainter& painter, const QRectF& visibleOnDevice) {
    if (!_active)
        return;
    const QRectF local(0, 0, _rect.Width, _rect.Height);
    const QTransform deviceFromLocal = ParentFromLocal() * painter.transform();
    const QRectF onDevice = deviceFromLocal.mapRect(local);
    // Rows and cells keep within their rectangles, so a long list costs only what is in view.
    if (_parent && _parent->HasLayout() && !onDevice.intersects(visibleOnDevice))
        return;

    painter.save();
    painter.setTransform(deviceFromLocal);
    // Opacities multiply down the tree: 0.6 within 0.5 gives 0.3.
    painter.setOpacity(painter.opacity() * Opacity());
    Paint(painter, _rect.Size());
    // Set after the node's own Paint, so that the clip applies to the children alone.
    if (_clipsChildren)
        painter.setClipRect(local, Qt::IntersectClip);
    for (size_t index = FirstPainted(painter); index < _children.size(); ++index)
        _children[index]->PaintTree(painter, _clipsChildren ? visibleOnDevice & onDevice : visibleOnDevice);
    painter.restore();
}

// Looks from the front for an active child that hides what is beneath it, so that the siblings
// behind it need not be painted. Without one, painting starts at the first child.
size_t Node::FirstPainted(QPainter& painter) {
    for (size_t index = _children.size(); index-- > 0;) {
        if (_children[index]->_active && _children[index]->HidesBeneath(painter))
            return index;
    }
    return 0;
}

// Needs a parent, and a painter that is set to the parent's transform. The siblings behind are
// painted with their subtrees, but this node without its children.
void Node::PaintBeneathAndSelf(QPainter& painter, const QRectF& visibleOnDevice) {
    for (const auto& sibling : _parent->_children) {
        if (sibling.get() == this)
            break;
        sibling->PaintTree(painter, visibleOnDevice);
    }
    painter.save();
    painter.setTransform(ParentFromLocal() * painter.transform());
    painter.setOpacity(painter.opacity() * Opacity());
    Paint(painter, _rect.Size());
    painter.restore();
}

} // namespace quorvane::ui
