#pragma once
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"

namespace lx {

// A scene-tree node with a rect transform (anchors, pivot, position, size, scale, rotation),
// as a user-interface canvas lays it out. Coordinates are y-up; anchors (0,0) = parent's
// bottom-left, (1,1) = top-right.
class Node {
public:
    explicit Node(std::string name = "Node");
    ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    const std::string& Name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }
    std::string Path() const;  // "Root/Screen/Button"

    // --- hierarchy ---
    Node* Parent() const { return _parent; }
    const std::vector<std::unique_ptr<Node>>& Children() const { return _children; }
    size_t ChildCount() const { return _children.size(); }
    Node* Child(size_t i) const { return i < _children.size() ? _children[i].get() : nullptr; }
    Node* AddChild(std::unique_ptr<Node> child, int index = -1);
    Node* CreateChild(const std::string& name);
    std::unique_ptr<Node> DetachFromParent();
    void SetParent(Node* newParent, int index = -1);  // keeps local layout values
    int SiblingIndex() const;
    void SetSiblingIndex(int index);
    void SetAsLastSibling();
    void SetAsFirstSibling();
    Node* Find(const std::string& name) const;      // direct child
    Node* FindDeep(const std::string& name) const;  // first descendant, breadth first
    Node* FindPath(const std::string& path) const;  // "A/B/C" relative to this node
    void ForEachDescendant(const std::function<void(Node&)>& fn);
    bool IsDescendantOf(const Node* other) const;

    // --- activity ---
    bool ActiveSelf() const { return _activeSelf; }
    bool ActiveInHierarchy() const { return _activeInHierarchy; }
    void SetActive(bool active);
    // A detached tree is never active in hierarchy; the scene root is.
    void MarkAsSceneRoot();
    bool IsInScene() const;

    // --- rect transform ---
    Vec2 anchorMin{0.5f, 0.5f}, anchorMax{0.5f, 0.5f}, pivot{0.5f, 0.5f};
    Vec2 anchoredPosition{0, 0};
    Vec2 sizeDelta{100, 100};
    Vec2 localScale{1, 1};
    float rotation = 0;  // degrees, counter-clockwise

    void StretchToParent();  // anchors 0..1, zero size delta and position
    Vec2 Size() const;       // actual width/height, resolved against the parent's size
    void SetSize(Vec2 size);  // adjusts sizeDelta so Size() == size
    Rect LocalRect() const;  // relative to the pivot
    Vec2 LocalPosition() const;        // pivot position in the parent's local space
    void SetLocalPosition(Vec2 p);     // sets anchoredPosition accordingly
    Affine LocalMatrix() const;        // node-local -> parent-local
    Affine WorldMatrix() const;        // node-local -> canvas
    Vec2 WorldPosition() const { return WorldMatrix().Apply({0, 0}); }
    void SetWorldPosition(Vec2 p);
    bool ContainsWorldPoint(Vec2 p) const;
    Vec2 WorldToLocal(Vec2 p) const { return WorldMatrix().Inverse().Apply(p); }

    // --- components ---
    template <class T, class... Args> T* AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto c = std::make_unique<T>(std::forward<Args>(args)...);
        T* raw = c.get();
        AttachComponent(std::move(c));
        return raw;
    }
    template <class T> T* GetComponent() const {
        for (auto& c : _components)
            if (auto* t = dynamic_cast<T*>(c.get())) return t;
        return nullptr;
    }
    template <class T> T* GetComponentInChildren(bool includeInactive = false) const {
        if (auto* t = GetComponent<T>()) return t;
        for (auto& ch : _children) {
            if (!includeInactive && !ch->ActiveSelf()) continue;
            if (auto* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
        }
        return nullptr;
    }
    template <class T> void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
        if (auto* t = GetComponent<T>()) out.push_back(t);
        for (auto& ch : _children)
            if (includeInactive || ch->ActiveSelf()) ch->GetComponentsInChildren<T>(out, includeInactive);
    }
    template <class T> T* GetComponentInParent() const {
        for (const Node* n = this; n; n = n->_parent)
            if (auto* t = n->GetComponent<T>()) return t;
        return nullptr;
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return _components; }
    void AttachComponent(std::unique_ptr<Component> c);
    void RemoveComponent(Component* c);

    // --- lifetime ---
    // Deferred destruction: the node leaves the tree at the end of the current update step.
    void Destroy();
    bool IsPendingDestroy() const { return _pendingDestroy; }
    // Expires when the node is deleted: routines and tweens watch it.
    std::weak_ptr<void> LifeToken() const { return _life; }

    // Dirty flag for redraw-on-change: any transform or visual change calls it.
    static void MarkSceneDirty() { _sceneDirty = true; }
    static bool ConsumeSceneDirty() { bool d = _sceneDirty; _sceneDirty = false; return d; }

private:
    void UpdateActiveInHierarchy();
    std::string _name;
    Node* _parent = nullptr;
    std::vector<std::unique_ptr<Node>> _children;
    std::vector<std::unique_ptr<Component>> _components;
    bool _activeSelf = true;
    bool _activeInHierarchy = false;
    bool _isSceneRoot = false;
    bool _pendingDestroy = false;
    std::shared_ptr<int> _life = std::make_shared<int>(0);
    static inline bool _sceneDirty = true;
};

}  // namespace lx
