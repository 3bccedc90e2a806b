/*
 * Turns raw pointer and key input into calls on components. A press picks its target with Raycast,
 * and the state saved under the pointer's id steers later moves, drags, the release and a possible
 * click. Handler calls climb from the target through its parents until a component takes them.
 * Keys go to the focused field first, then down the listener stack from the newest. Handlers can
 * destroy nodes, so stored pointers are paired with life tokens and checked before use; EndFrame
 * drops the dead ones.
 */
#include "platform/EventSystem.h"

#include <algorithm>

#include "platform/CanvasGroup.h"
#include "platform/InputField.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Scene.h"

namespace lx {

namespace {
// Ancestor-or-self chain from `from` upwards.
std::vector<Node*> Chain(Node* from) {
    std::vector<Node*> out;
    for (Node* n = from; n; n = n->Parent()) out.push_back(n);
    return out;
}

// False under a group that lets hits through, or in a subtree already on its way out.
bool GroupsAllowRaycast(const Node* node) {
    // The whole parent chain is checked, so one enabled group or one dying ancestor is enough to
    // rule the node out.
    for (const Node* n = node; n; n = n->Parent()) {
        if (n->IsPendingDestroy()) return false;
        for (auto& c : n->Components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()))
                if (g->IsActiveAndEnabled() && !g->blocksRaycasts) return false;
    }
    return true;
}

bool HasRaycastTarget(const Node* node) {
    for (auto& c : node->Components())
        if (c->Enabled() && c->RaycastTarget()) return true;
    return false;
}

// Bubbles a handler call up the chain; returns the component that took it.
template <class Fn>
Component* Bubble(Node* from, PointerEvent& ev, Fn fn) {
    for (Node* n = from; n; n = n->Parent()) {
        // Copy: a handler may add components.
        std::vector<Component*> comps;
        for (auto& c : n->Components()) comps.push_back(c.get());
        for (Component* c : comps)
            if (c->IsActiveAndEnabled() && fn(c, ev)) return c;
    }
    return nullptr;
}
}  // namespace

EventSystem::Ref EventSystem::MakeRef(Component* c) {
    Ref r;
    // Bubble returns null when nobody took the event; the Ref then stays at its defaults.
    if (c && c->GetNode()) { r.comp = c; r.node = c->GetNode(); r.life = r.node->LifeToken(); }
    return r;
}

bool EventSystem::Ref::Alive() const {
    // The token is tested before node is touched, since node may be gone. comp is only compared by
    // address below, so a component already removed is never dereferenced.
    if (!comp || life.expired()) return false;
    for (auto& c : node->Components())
        if (c.get() == comp) return true;
    return false;  // removed from its node
}

// Raycast does not consult this: a group that is not interactable still catches the pointer, and
// only blocksRaycasts lets it through.
bool EventSystem::GroupsAllowInteraction(const Node* node) {
    for (const Node* n = node; n; n = n->Parent())
        for (auto& c : n->Components())
            if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()))
                if (g->IsActiveAndEnabled() && !g->interactable) return false;
    return true;
}

Node* EventSystem::Raycast(Vec2 p) {
    std::vector<Node*> nodes;
    Scene::CollectActive(Scene::Root(), nodes);
    // Walks the list backwards so that the node collected last wins. A node that fails a test does
    // not block the point; the search goes on to those before it.
    for (auto it = nodes.rbegin(); it != nodes.rend(); ++it) {
        Node* n = *it;
        if (!HasRaycastTarget(n)) continue;
        if (!n->ContainsWorldPoint(p)) continue;
        if (!GroupsAllowRaycast(n)) continue;
        return n;
    }
    return nullptr;
}

Vec2 EventSystem::NodeCenter(const Node* node) {
    return node->WorldMatrix().Apply(node->LocalRect().Center());
}

bool EventSystem::IsPointerOverTarget() { return Raycast(_lastPointer) != nullptr; }

void EventSystem::PointerDown(Vec2 pos, int id) {
    // Without multi-touch only the first finger down acts; others are dropped (with their
    // moves and release, which find no state) until it lifts. The harness taps are exempt.
    if (!_multiTouch && id != HarnessPointerId)
        for (auto& [other, st] : _pointers)
            if (other != id && other != HarnessPointerId) return;
    _lastPointer = pos;
    // A press without a release (the window lost the pointer): let the old one go, no click.
    if (auto old = _pointers.find(id); old != _pointers.end()) {
        // The state is moved out and erased before any handler runs, so a handler that feeds in
        // further input does not meet the old press.
        PointerState st = std::move(old->second);
        _pointers.erase(old);
        PointerEvent ev{st.lastPos, st.pressPos, {0, 0}, id, false};
        if (st.pressHandler.Alive()) st.pressHandler.comp->OnPointerUp(ev);
        EndDrag(st, ev);
    }
    PointerState st;
    st.pressPos = st.lastPos = pos;
    st.target = Raycast(pos);
    // A press anywhere but on the focused field ends its editing, as tapping away does.
    if (_focused && !_focusedLife.expired()) {
        Node* fieldNode = _focused->GetNode();
        // Pressing a child of the field counts as pressing the field and keeps it focused.
        if (!st.target || (st.target != fieldNode && !st.target->IsDescendantOf(fieldNode)))
            _focused->DeactivateInputField();
    }
    if (st.target) {
        st.targetLife = st.target->LifeToken();
        PointerEvent ev{pos, pos, {0, 0}, id, false};
        // Whoever takes the press is remembered, because the matching OnPointerUp goes straight to
        // that component without bubbling.
        st.pressHandler = MakeRef(Bubble(st.target, ev, [](Component* c, PointerEvent& e) { return c->OnPointerDown(e); }));
    }
    // Stored even when nothing was hit, so with multi-touch off a finger on empty space still
    // counts as the first one.
    _pointers[id] = std::move(st);
}

void EventSystem::PointerMove(Vec2 pos, int id) {
    _lastPointer = pos;
    auto it = _pointers.find(id);
    if (it == _pointers.end()) return;  // hover without a press: nothing listens to it
    PointerState& st = it->second;
    // The delta is measured from the previous event, so it must be computed before lastPos is
    // overwritten; the drag threshold below is measured from the press point instead.
    PointerEvent ev{pos, st.pressPos, pos - st.lastPos, id, false};
    st.lastPos = pos;
    if (!st.dragging && st.target && !st.targetLife.expired() && (pos - st.pressPos).Length() > DragThreshold) {
        Component* h = Bubble(st.target, ev, [](Component* c, PointerEvent& e) { return c->OnBeginDrag(e); });
        // If nobody takes the drag, the press stays eligible for a click and the next move beyond
        // the threshold asks again.
        if (h) {
            st.dragging = true;
            st.dragHandler = MakeRef(h);
            st.clickEligible = false;
            // The drag replaces the press: its handler gets the release now and is then cleared,
            // so PointerUp does not send a second one.
            if (st.pressHandler.Alive()) {
                PointerEvent up = ev;
                st.pressHandler.comp->OnPointerUp(up);
            }
            st.pressHandler = {};
        }
    }
    // Also runs for the move that began the drag, so that movement is not lost.
    if (st.dragging && st.dragHandler.Alive() && st.dragHandler.comp->IsActiveAndEnabled())
        st.dragHandler.comp->OnDrag(ev);
}

void EventSystem::EndDrag(PointerState& st, PointerEvent& ev) {
    // Unlike OnDrag, this does not require the component to be active, so one disabled in mid-drag
    // still gets its end call.
    if (st.dragging && st.dragHandler.Alive()) st.dragHandler.comp->OnEndDrag(ev);
    st.dragging = false;
}

void EventSystem::PointerUp(Vec2 pos, int id) {
    _lastPointer = pos;
    auto it = _pointers.find(id);
    if (it == _pointers.end()) return;
    PointerState st = std::move(it->second);
    _pointers.erase(it);
    PointerEvent ev{pos, st.pressPos, pos - st.lastPos, id, false};
    if (st.pressHandler.Alive()) st.pressHandler.comp->OnPointerUp(ev);
    if (st.dragging) { EndDrag(st, ev); return; }
    if (!st.clickEligible || !st.target || st.targetLife.expired()) return;
    // Cast again after OnPointerUp, which may have changed what lies under the pointer.
    Node* releaseTarget = Raycast(pos);
    if (!releaseTarget) return;
    std::vector<Node*> releaseChain = Chain(releaseTarget);
    // Only components over both the press and the release point may take the click.
    for (Node* n = st.target; n; n = n->Parent()) {
        // Pressing a button's icon and releasing on its label still clicks the button, since it is
        // an ancestor of both; the icon itself is skipped.
        if (std::find(releaseChain.begin(), releaseChain.end(), n) == releaseChain.end()) continue;
        std::vector<Component*> comps;
        for (auto& c : n->Components()) comps.push_back(c.get());
        for (Component* c : comps)
            if (c->IsActiveAndEnabled() && c->OnPointerClick(ev)) return;
    }
}

// Success means the press and release were sent to a reachable node, not that a component handled
// them. When it fails, why receives the reason if it is not null.
bool EventSystem::TapNode(Node* node, std::string* why) {
    auto fail = [why](std::string reason) {
        if (why) *why = std::move(reason);
        return false;
    };
    if (!node) return fail("no such node");
    if (!node->ActiveInHierarchy() || node->IsPendingDestroy()) return fail(node->Path() + " is not active");
    Vec2 c = NodeCenter(node);
    Node* hit = Raycast(c);
    if (!hit) return fail(node->Path() + " takes no input at its centre");
    // The hit may be the node, a child drawn over it, or an ancestor that catches for it.
    if (hit != node && !hit->IsDescendantOf(node) && !node->IsDescendantOf(hit))
        return fail(node->Path() + " is covered by " + hit->Path());
    PointerDown(c, HarnessPointerId);
    PointerUp(c, HarnessPointerId);
    return true;
}

void EventSystem::KeyDown(const KeyEvent& e) {
    // Recorded before dispatch, so Input learns of the key even when the focused field or a
    // listener consumes it.
    Input::Record(e);
    if (_focused && !_focusedLife.expired() && _focused->IsActiveAndEnabled() && _focused->HandleKey(e)) return;
    // Copy: a listener may push or remove listeners while handling.
    std::vector<Ref> stack = _keyListeners;
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        // Checked at each step, since a listener called earlier in this loop may have destroyed or
        // disabled this one.
        if (!it->Alive() || !it->comp->IsActiveAndEnabled()) continue;
        if (auto* h = dynamic_cast<KeyHandler*>(it->comp); h && h->OnKeyDown(e)) return;
    }
}

void EventSystem::TextInput(const std::string& utf8) {
    if (_focused && !_focusedLife.expired() && _focused->IsActiveAndEnabled()) _focused->InsertText(utf8);
}

void EventSystem::PushKeyListener(Component* listener) {
    if (!listener || !dynamic_cast<KeyHandler*>(listener)) {
        LogError() << "EventSystem: key listener must derive from KeyHandler";
        return;
    }
    // Removing first means a listener pushed again moves to the top instead of being called twice.
    RemoveKeyListener(listener);
    _keyListeners.push_back(MakeRef(listener));
}

void EventSystem::RemoveKeyListener(Component* listener) {
    std::erase_if(_keyListeners, [listener](const Ref& r) { return r.comp == listener; });
}

void EventSystem::SetFocusedField(InputField* field) {
    _focused = field;
    // Null or a field without a node leaves an empty token, which reads as expired, so key and
    // text input skip the field.
    _focusedLife = field && field->GetNode() ? field->GetNode()->LifeToken() : std::weak_ptr<void>{};
}

void EventSystem::EndFrame() {
    Input::ClearFrame();
    std::erase_if(_keyListeners, [](const Ref& r) { return !r.Alive(); });
    if (_focused && _focusedLife.expired()) _focused = nullptr;
}

void EventSystem::Reset() {
    // Open presses are dropped without OnPointerUp or OnEndDrag calls.
    _pointers.clear();
    _multiTouch = true;
    _keyListeners.clear();
    _focused = nullptr;
    _focusedLife.reset();
    // A point far off the screen, so IsPointerOverTarget does not reuse the old position before
    // new input arrives.
    _lastPointer = {-1e9f, -1e9f};
    Input::ClearFrame();
}

}  // namespace lx
