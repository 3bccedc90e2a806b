#include "platform/Scene.h"

#include <algorithm>

namespace lx {

Node& Scene::Root() {
    if (!_root) {
        _root = std::make_unique<Node>("Root");
        // The root is the whole design canvas, bottom-left at the origin.
        _root->anchorMin = _root->anchorMax = {0, 0};
        _root->pivot = {0, 0};
        _root->sizeDelta = {1080, 1920};
        _root->MarkAsSceneRoot();
    }
    return *_root;
}

void Scene::CollectActive(Node& from, std::vector<Node*>& out) {
    if (!from.ActiveInHierarchy()) return;
    out.push_back(&from);
    for (auto& c : from.Children()) CollectActive(*c, out);
}

void Scene::UpdateComponents() {
    // Snapshot first: components may create or destroy nodes while updating.
    std::vector<Node*> nodes;
    CollectActive(Root(), nodes);
    std::vector<std::pair<std::weak_ptr<void>, Component*>> comps;
    for (Node* n : nodes)
        for (auto& c : n->Components()) comps.emplace_back(n->LifeToken(), c.get());
    for (auto& [life, c] : comps) {
        if (life.expired() || !c->IsActiveAndEnabled()) continue;
        if (c->NeedsStart()) { c->MarkStarted(); c->Start(); }
    }
    for (auto& [life, c] : comps) {
        if (life.expired() || !c->IsActiveAndEnabled() || c->GetNode()->IsPendingDestroy()) continue;
        c->Update();
    }
    FlushDestroyed();
}

void Scene::QueueDestroy(Node* node) { _pending.push_back(node); }

void Scene::ForgetPending(Node* node) {
    _pending.erase(std::remove(_pending.begin(), _pending.end(), node), _pending.end());
}

void Scene::FlushDestroyed() {
    while (!_pending.empty()) {
        std::vector<Node*> batch;
        batch.swap(_pending);
        // A node whose ancestor is also queued goes with the ancestor.
        for (Node* n : batch) {
            bool ancestorQueued = std::any_of(batch.begin(), batch.end(), [n](Node* o) { return o != n && n->IsDescendantOf(o); });
            if (ancestorQueued) continue;
            if (n->Parent()) {
                auto owned = n->DetachFromParent();  // OnDisable runs here
                owned.reset();                         // OnDestroy runs here
            } else if (n == _root.get()) {
                _root.reset();
            }
        }
    }
}

void Scene::Reset() {
    _pending.clear();
    _root.reset();
}

}  // namespace lx
