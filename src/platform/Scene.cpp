#include "platform/Scene.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace lx {

double Scene::_updateRequest = std::numeric_limits<double>::infinity();

void Scene::RequestUpdateIn(double seconds) { _updateRequest = std::min(_updateRequest, std::max(0.0, seconds)); }

double Scene::TakeUpdateRequest() {
    return std::exchange(_updateRequest, std::numeric_limits<double>::infinity());
}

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
    // Snapshot first: components may create or destroy nodes while updating. The buffers are
    // kept between frames (this runs every frame); a nested call gets its own.
    static std::vector<Node*> nodesBuf;
    static std::vector<std::pair<std::weak_ptr<void>, Component*>> compsBuf;
    static bool inUse = false;
    std::vector<Node*> ownNodes;
    std::vector<std::pair<std::weak_ptr<void>, Component*>> ownComps;
    const bool shared = !inUse;
    auto& nodes = shared ? nodesBuf : ownNodes;
    auto& comps = shared ? compsBuf : ownComps;
    inUse = true;
    nodes.clear();
    comps.clear();
    CollectActive(Root(), nodes);
    for (Node* n : nodes) {
        if (n->Components().empty()) continue;
        auto life = n->LifeToken();
        for (auto& c : n->Components()) comps.emplace_back(life, c.get());
    }
    for (auto& [life, c] : comps) {
        if (life.expired() || !c->IsActiveAndEnabled()) continue;
        if (c->NeedsStart()) { c->MarkStarted(); c->Start(); }
    }
    for (auto& [life, c] : comps) {
        if (life.expired() || !c->IsActiveAndEnabled() || c->GetNode()->IsPendingDestroy()) continue;
        c->Update();
    }
    comps.clear();  // drop the life tokens now, not at the next frame
    if (shared) inUse = false;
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
