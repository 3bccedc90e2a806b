#include "platform/Node.h"

#include <algorithm>
#include <deque>

#include "platform/Scene.h"

namespace lx {

void Component::SetEnabled(bool on) {
    if (_enabled == on) return;
    _enabled = on;
    SyncLifecycle();
    Node::MarkSceneDirty();
}

void Component::DisableForDestroy() {
    // OnDisable answers an earlier OnEnable only, and clearing the flag first keeps a second pass
    // over the tree from calling it again.
    if (!_enabledCalled) return;
    _enabledCalled = false;
    OnDisable();
}

bool Component::IsActiveAndEnabled() const { return _enabled && _node && _node->ActiveInHierarchy(); }

void Component::SyncLifecycle() {
    bool nodeActive = _node && _node->ActiveInHierarchy();
    if (nodeActive && !_awoken) {
        _awoken = true;
        Awake();
    }
    bool shouldBeEnabled = nodeActive && _enabled;
    if (shouldBeEnabled && !_enabledCalled) {
        _enabledCalled = true;
        // Shown during a frame, after the scene's updates: its Start and first Update come
        // in the next frame, not at the next heartbeat.
        Scene::RequestUpdateIn(0);
        OnEnable();
    } else if (!shouldBeEnabled && _enabledCalled) {
        _enabledCalled = false;
        OnDisable();
    }
}

Node::Node(std::string name) : _name(std::move(name)) {}

// Deactivation order (children first) so every OnDisable still finds the whole tree alive.
static void DisableSubtree(Node& n) {
    for (auto& c : n.Children()) DisableSubtree(*c);
    for (auto& c : n.Components()) c->DisableForDestroy();
}

Node::~Node() {
    if (_pendingDestroy) Scene::ForgetPending(this);
    // A tree deleted while live (scene reset, a parent going): first every OnDisable, then this
    // node's OnDestroy while its children still exist, then the children, then the components,
    // so no reaction ever reaches a node that is already gone.
    DisableSubtree(*this);
    for (auto& c : _components)
        if (c->_awoken) { c->_awoken = false; c->OnDestroy(); }
    while (!_children.empty()) _children.pop_back();
    _components.clear();
}

std::string Node::Path() const {
    return _parent ? _parent->Path() + "/" + _name : _name;
}

Node* Node::AddChild(std::unique_ptr<Node> child, int index) {
    Node* raw = child.get();
    // The parent must be set before the activity update below, which reads the parent's state.
    raw->_parent = this;
    // A negative index or one beyond the end appends.
    if (index < 0 || size_t(index) > _children.size()) _children.push_back(std::move(child));
    else _children.insert(_children.begin() + index, std::move(child));
    raw->UpdateActiveInHierarchy();
    MarkSceneDirty();
    return raw;
}

Node* Node::CreateChild(const std::string& name) { return AddChild(std::make_unique<Node>(name)); }

std::unique_ptr<Node> Node::DetachFromParent() {
    if (!_parent) return nullptr;
    auto& sib = _parent->_children;
    auto it = std::find_if(sib.begin(), sib.end(), [this](auto& p) { return p.get() == this; });
    // Ownership is taken out before the slot is erased; otherwise erase would delete this very
    // node.
    std::unique_ptr<Node> self = std::move(*it);
    sib.erase(it);
    _parent = nullptr;
    // Without a parent, a node that is not a scene root becomes inactive, so OnDisable callbacks
    // run here.
    UpdateActiveInHierarchy();
    MarkSceneDirty();
    return self;
}

void Node::SetParent(Node* newParent, int index) {
    if (newParent == _parent && index < 0) return;
    // Only nodes that live in a tree can move; a detached root is handed over with AddChild.
    if (!_parent || !newParent || newParent == this || newParent->IsDescendantOf(this)) return;
    // Detaching and adding are separate activity changes, so an active subtree gets OnDisable and
    // then OnEnable even when it moves between two active parents.
    auto self = DetachFromParent();
    newParent->AddChild(std::move(self), index);
}

int Node::SiblingIndex() const {
    if (!_parent) return 0;
    auto& sib = _parent->_children;
    for (size_t i = 0; i < sib.size(); ++i)
        if (sib[i].get() == this) return int(i);
    return 0;
}

void Node::SetSiblingIndex(int index) {
    if (!_parent) return;
    auto& sib = _parent->_children;
    int cur = SiblingIndex();
    std::unique_ptr<Node> self = std::move(sib[cur]);
    sib.erase(sib.begin() + cur);
    // The index counts the siblings without this node: moving A to 1 in A, B, C leaves B, C and
    // gives B, A, C.
    index = std::clamp(index, 0, int(sib.size()));
    sib.insert(sib.begin() + index, std::move(self));
    MarkSceneDirty();
}
// Passes one more than the last valid place and relies on the clamp in SetSiblingIndex.
void Node::SetAsLastSibling() { if (_parent) SetSiblingIndex(int(_parent->_children.size())); }
void Node::SetAsFirstSibling() { SetSiblingIndex(0); }

Node* Node::Find(const std::string& name) const {
    // Nodes awaiting destruction are still in the list; skipping them lets a new child of the same
    // name be found.
    for (auto& c : _children)
        if (c->_name == name && !c->_pendingDestroy) return c.get();
    return nullptr;
}

Node* Node::FindDeep(const std::string& name) const {
    // The queue makes this a breadth-first search, so the match nearest to this node wins. Nodes
    // pending destruction are skipped with all their descendants.
    std::deque<const Node*> q{this};
    while (!q.empty()) {
        const Node* n = q.front();
        q.pop_front();
        for (auto& c : n->_children) {
            if (c->_pendingDestroy) continue;
            if (c->_name == name) return c.get();
            q.push_back(c.get());
        }
    }
    return nullptr;
}

Node* Node::FindPath(const std::string& path) const {
    const Node* cur = this;
    size_t start = 0;
    while (cur && start <= path.size()) {
        size_t slash = path.find('/', start);
        std::string part = path.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // Empty parts are ignored, so "/a//b/" finds the same node as "a/b", and an empty path
        // returns this node.
        if (!part.empty()) cur = cur->Find(part);
        if (slash == std::string::npos) break;
        start = slash + 1;
    }
    return const_cast<Node*>(cur);
}

void Node::ForEachDescendant(const std::function<void(Node&)>& fn) {
    // Visits parents before their children. Indexing instead of iterators lets fn append children,
    // but fn must not delete the node it is given, which is used again right after the call.
    for (size_t i = 0; i < _children.size(); ++i) {
        Node* c = _children[i].get();
        fn(*c);
        c->ForEachDescendant(fn);
    }
}

bool Node::IsDescendantOf(const Node* other) const {
    for (const Node* n = _parent; n; n = n->_parent)
        if (n == other) return true;
    return false;
}

void Node::MarkAsSceneRoot() {
    _isSceneRoot = true;
    UpdateActiveInHierarchy();
}

bool Node::IsInScene() const {
    const Node* n = this;
    while (n->_parent) n = n->_parent;
    return n->_isSceneRoot;
}

void Node::SetActive(bool active) {
    if (_activeSelf == active) return;
    _activeSelf = active;
    UpdateActiveInHierarchy();
    MarkSceneDirty();
}

void Node::UpdateActiveInHierarchy() {
    // A node without a parent counts as active only if it was marked as scene root, so detached
    // trees stay inactive.
    bool now = _activeSelf && (_parent ? _parent->_activeInHierarchy : _isSceneRoot);
    bool changed = now != _activeInHierarchy;
    _activeInHierarchy = now;
    // Children depend on this value alone, so an unchanged result ends the walk here.
    if (!changed) return;
    // Own components first on enable (parents before children), children first on disable,
    // as an engine's hierarchy activation does.
    if (now) {
        for (size_t i = 0; i < _components.size(); ++i) _components[i]->SyncLifecycle();
        for (size_t i = 0; i < _children.size(); ++i) _children[i]->UpdateActiveInHierarchy();
    } else {
        for (size_t i = 0; i < _children.size(); ++i) _children[i]->UpdateActiveInHierarchy();
        for (size_t i = 0; i < _components.size(); ++i) _components[i]->SyncLifecycle();
    }
}

void Node::StretchToParent() {
    anchorMin = {0, 0};
    anchorMax = {1, 1};
    sizeDelta = {0, 0};
    anchoredPosition = {0, 0};
    MarkSceneDirty();
}

static Vec2 ParentSize(const Node* n) {
    // A node without a parent is laid out against a fixed 1080 by 1920 area.
    return n->Parent() ? n->Parent()->Size() : Vec2{1080, 1920};
}

Vec2 Node::Size() const {
    Vec2 ps = ParentSize(this);
    // Anchors give a share of the parent and sizeDelta is added to it: anchors 0 to 1 in a parent
    // 1000 wide with a delta of -40 give 960. With equal anchors, sizeDelta is the size itself.
    return {(anchorMax.x - anchorMin.x) * ps.x + sizeDelta.x, (anchorMax.y - anchorMin.y) * ps.y + sizeDelta.y};
}

void Node::SetSize(Vec2 size) {
    Vec2 ps = ParentSize(this);
    sizeDelta = {size.x - (anchorMax.x - anchorMin.x) * ps.x, size.y - (anchorMax.y - anchorMin.y) * ps.y};
    MarkSceneDirty();
}

Rect Node::LocalRect() const {
    Vec2 s = Size();
    return {-pivot.x * s.x, -pivot.y * s.y, s.x, s.y};
}

// The parent's rect in the parent's local space is LocalRect() of the parent (pivot origin).
Vec2 Node::LocalPosition() const {
    Vec2 ps = ParentSize(this);
    Vec2 parentOrigin{0, 0};
    if (_parent) { Rect pr = _parent->LocalRect(); parentOrigin = {pr.x, pr.y}; }
    else parentOrigin = {0, 0};
    Vec2 aMin{anchorMin.x * ps.x, anchorMin.y * ps.y}, aMax{anchorMax.x * ps.x, anchorMax.y * ps.y};
    // The reference point lies between the anchors at the pivot's fraction. In a parent 1000 wide
    // with pivot 0.5, the origin is -500; anchors at 0.5 give 500, so an anchoredPosition of 20
    // ends at 20.
    Vec2 ref{Lerp(aMin.x, aMax.x, pivot.x), Lerp(aMin.y, aMax.y, pivot.y)};
    return parentOrigin + ref + anchoredPosition;
}

void Node::SetLocalPosition(Vec2 p) {
    Vec2 cur = LocalPosition();
    // Shifting by the difference leaves the anchors as they are.
    anchoredPosition += p - cur;
    MarkSceneDirty();
}

Affine Node::LocalMatrix() const {
    // Applied from right to left: scale, then rotation about the pivot, then the move into the
    // parent's space.
    return Affine::Translate(LocalPosition()) * Affine::RotateDeg(rotation) * Affine::Scale(localScale);
}

Affine Node::WorldMatrix() const {
    return _parent ? _parent->WorldMatrix() * LocalMatrix() : LocalMatrix();
}

void Node::SetWorldPosition(Vec2 p) {
    // The parent's matrix is undone because positions are stored relative to the parent.
    Vec2 local = _parent ? _parent->WorldMatrix().Inverse().Apply(p) : p;
    SetLocalPosition(local);
}

bool Node::ContainsWorldPoint(Vec2 p) const {
    return LocalRect().Contains(WorldToLocal(p));
}

void Node::AttachComponent(std::unique_ptr<Component> c) {
    c->_node = this;
    Component* raw = c.get();
    _components.push_back(std::move(c));
    // Needs _node set above. On an inactive node nothing is called yet; Awake waits for
    // activation.
    raw->SyncLifecycle();
    MarkSceneDirty();
}

void Node::RemoveComponent(Component* c) {
    auto it = std::find_if(_components.begin(), _components.end(), [c](auto& p) { return p.get() == c; });
    if (it == _components.end()) return;
    // Held locally so the component is off the list during its last callbacks yet alive until they
    // return.
    std::unique_ptr<Component> owned = std::move(*it);
    _components.erase(it);
    if (owned->_enabledCalled) owned->OnDisable();
    if (owned->_awoken) owned->OnDestroy();
}

void Node::Destroy() {
    // Repeated calls queue the node once. Until Scene deletes it, the node stays in the tree and
    // its components remain enabled.
    if (_pendingDestroy) return;
    _pendingDestroy = true;
    Scene::QueueDestroy(this);
}

}  // namespace lx
