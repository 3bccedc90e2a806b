#pragma once
#include <memory>
#include <vector>

#include "platform/Node.h"

namespace lx {

// The live scene: one root node, the update pass over active components, and the deferred
// destruction queue. Frame order is driven by App (events, input, dispatcher, Update,
// routines, tweens, render).
class Scene {
public:
    static Node& Root();
    // Runs Start (first time) and Update of every active, enabled component in tree order.
    static void UpdateComponents();
    // Deletes nodes whose Destroy() was called; their routines and tweens stop with them.
    static void FlushDestroyed();
    static void QueueDestroy(Node* node);
    static void ForgetPending(Node* node);  // a queued node deleted some other way
    // Throws the whole tree away (tests, shutdown).
    static void Reset();
    // A component whose Update must run again after `seconds` of real time (0 = next frame)
    // asks here; the frame loop sleeps no longer than the shortest request. Requests last one
    // frame: ask again from each Update that still needs one.
    static void RequestUpdateIn(double seconds);
    // The shortest request since the last call (infinity when none), and forgets them.
    static double TakeUpdateRequest();
    // Topmost-last list of active nodes in draw order (the order the renderer walks).
    static void CollectActive(Node& from, std::vector<Node*>& out);
private:
    static inline std::unique_ptr<Node> _root;
    static inline std::vector<Node*> _pending;
    static double _updateRequest;
};

}  // namespace lx
