#pragma once
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Input.h"
#include "platform/Math.h"

namespace lx {

class Node;
class InputField;

// Implemented by components that take key presses through the key-listener stack.
class KeyHandler {
public:
    virtual ~KeyHandler() = default;
    // True when the key was used; lower listeners then do not see it.
    virtual bool OnKeyDown(const KeyEvent& e) = 0;
};

// Routes canvas-space pointer and key input into the scene. The app loop (and the harness)
// feed events; hit-testing walks the active scene topmost-first.
//
// Clicks go to the first component on the press target's ancestor chain that handles
// OnPointerClick and is also an ancestor-or-self of the release target. A move beyond
// DragThreshold starts a drag with the first ancestor that accepts OnBeginDrag; that cancels
// the click and sends the press handler its OnPointerUp at once (so a pressed button lets
// go). When nothing accepts the drag, the press stays a possible click: a finger that slides a
// little on a key still types.
class EventSystem {
public:
    static constexpr float DragThreshold = 24.f;  // design pixels
    static constexpr int HarnessPointerId = -100;

    static void PointerDown(Vec2 canvasPos, int id = 0);
    static void PointerMove(Vec2 canvasPos, int id = 0);
    static void PointerUp(Vec2 canvasPos, int id = 0);
    // On by default; off, a second pointer pressed while one is down is ignored.
    static void SetMultiTouchEnabled(bool enabled) { _multiTouch = enabled; }
    static bool MultiTouchEnabled() { return _multiTouch; }

    // Topmost active node with a raycast target under the point, honouring CanvasGroups.
    static Node* Raycast(Vec2 canvasPos);
    // Press and release at the node's centre, as the harness's `tap`. False (and nothing
    // sent) when the node is not in the active scene or something else catches input at its
    // centre; `why` then says which. A switched-off button is still tapped (and ignores it).
    static bool TapNode(Node* node, std::string* why = nullptr);
    static bool IsPointerOverTarget(Vec2 canvasPos) { return Raycast(canvasPos) != nullptr; }
    static bool IsPointerOverTarget();  // at the last pointer position seen
    // False when a CanvasGroup on the node or above it says interactable = false.
    static bool GroupsAllowInteraction(const Node* node);
    static Vec2 NodeCenter(const Node* node);  // canvas position of the rect's centre

    // Keys: the focused InputField takes them first, then listeners from the top of the stack.
    static void KeyDown(const KeyEvent& e);
    static void TextInput(const std::string& utf8);
    // The component must also derive from KeyHandler; inactive listeners are skipped.
    static void PushKeyListener(Component* listener);
    static void RemoveKeyListener(Component* listener);

    static InputField* FocusedField() { return _focused; }
    static void SetFocusedField(InputField* field);  // InputField calls this; null clears

    // Clears the per-frame key set (Input::GetKeyDown) and forgets dead references.
    static void EndFrame();
    static void Reset();  // tests and scene teardown

private:
    // A component seen earlier: alive while its node lives and still holds it.
    struct Ref {
        Component* comp = nullptr;
        Node* node = nullptr;
        std::weak_ptr<void> life;
        bool Alive() const;
    };
    struct PointerState {
        Vec2 pressPos, lastPos;
        std::weak_ptr<void> targetLife;
        Node* target = nullptr;    // raycast result at the press
        Ref pressHandler;          // took OnPointerDown
        Ref dragHandler;           // took OnBeginDrag
        bool dragging = false;
        bool clickEligible = true;
    };
    static Ref MakeRef(Component* c);
    static void EndDrag(PointerState& st, PointerEvent& ev);
    static inline std::map<int, PointerState> _pointers;
    static inline std::vector<Ref> _keyListeners;
    static inline InputField* _focused = nullptr;
    static inline std::weak_ptr<void> _focusedLife;
    static inline Vec2 _lastPointer{-1e9f, -1e9f};
    static inline bool _multiTouch = true;
};

}  // namespace lx
