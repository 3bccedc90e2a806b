#pragma once
#include <string>

#include "platform/Math.h"

namespace lx {

class Node;
class Renderer;

// What a drawing component needs from the tree walk: where it is and how opaque.
struct DrawContext {
    Renderer* renderer = nullptr;
    Affine world;        // node-local (pivot at origin, y-up) -> canvas coordinates
    Rect localRect;      // the node's rect in its local space
    float alpha = 1;     // product of CanvasGroup alphas above
};

struct PointerEvent {
    Vec2 position;       // canvas coordinates (y-up, 1080 wide)
    Vec2 pressPosition;  // where the press began
    Vec2 delta;          // movement since the last event
    int pointerId = 0;
    bool used = false;   // a handler may mark the event consumed
};

// Behaviour attached to a Node. Lifecycle follows the node's active-in-hierarchy state:
// Awake once when first active, OnEnable/OnDisable on every change, Start before the first
// Update, OnDestroy when the node (or the component) is destroyed.
class Component {
public:
    virtual ~Component() = default;
    Node* GetNode() const { return _node; }
    bool Enabled() const { return _enabled; }
    void SetEnabled(bool on);
    bool IsActiveAndEnabled() const;

    virtual void Awake() {}
    virtual void OnEnable() {}
    virtual void Start() {}
    virtual void Update() {}
    virtual void OnDisable() {}
    virtual void OnDestroy() {}

    // Drawing in tree order; children draw after (on top of) their parent.
    virtual void Draw(const DrawContext&) {}
    // True when this component catches pointer input over its node's rect.
    virtual bool RaycastTarget() const { return false; }
    // Pointer events arrive at the topmost raycast target and bubble to the first ancestor
    // component that returns true from the handler.
    virtual bool OnPointerDown(PointerEvent&) { return false; }
    virtual bool OnPointerUp(PointerEvent&) { return false; }
    virtual bool OnPointerClick(PointerEvent&) { return false; }
    virtual bool OnBeginDrag(PointerEvent&) { return false; }
    virtual bool OnDrag(PointerEvent&) { return false; }
    virtual bool OnEndDrag(PointerEvent&) { return false; }

private:
    friend class Node;
    Node* _node = nullptr;
    bool _enabled = true;
    bool _awoken = false;
    bool _started = false;
    bool _enabledCalled = false;  // OnEnable ran without a matching OnDisable
public:
    // Used by the scene's update pass.
    bool NeedsStart() const { return !_started; }
    void MarkStarted() { _started = true; }
    // Internal: (re)evaluate lifecycle after the owner's active state changed.
    void SyncLifecycle();
    // Internal: OnDisable once, for a node being deleted while live.
    void DisableForDestroy();
};

}  // namespace lx
