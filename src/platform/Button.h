#pragma once
#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Math.h"

namespace lx {

class Image;

// Acts on release over itself. Tints its target Image (normal / pressed / disabled) and
// scales down a little while pressed. Does nothing while it or a CanvasGroup above it is
// not interactable, but still takes the press so nothing beneath reacts.
class Button : public Component {
public:
    Event<> onClick;
    Color normalColor = Color::White();
    Color pressedColor{0.78f, 0.78f, 0.78f, 1};
    Color disabledColor{0.78f, 0.78f, 0.78f, 0.5f};
    float pressScale = 0.95f;
    Image* targetImage = nullptr;  // default: the node's own Image, found at Awake

    bool Interactable() const { return _interactable; }
    void SetInteractable(bool on);
    // Own flag and every CanvasGroup above.
    bool IsInteractable() const;
    bool IsPressed() const { return _pressed; }

    void Awake() override;
    void OnDisable() override;
    void Update() override;
    bool OnPointerDown(PointerEvent&) override;
    bool OnPointerUp(PointerEvent&) override;
    bool OnPointerClick(PointerEvent&) override;

private:
    enum class State { Normal, Pressed, Disabled };
    void ApplyState(bool force = false);
    void Release();
    bool _interactable = true;
    bool _pressed = false;
    State _state = State::Normal;
    bool _applied = false;
    Color _base = Color::White();   // the image's own colour, which tints multiply
    Color _lastSet = Color::White();
    Vec2 _restScale{1, 1};
};

}  // namespace lx
