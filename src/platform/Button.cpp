/*
 * Turns pointer events into a pressed look and a click. The handlers change the pressed flag and
 * the node's scale, then ApplyState picks a state and paints the target image; Update repeats
 * that, so a change in a group above shows without any event. Pointer up, disabling and switching
 * interaction off go through Release, which puts back the scale saved at the press.
 */
#include "platform/Button.h"

#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Node.h"

namespace lx {

void Button::Awake() {
    if (!targetImage) targetImage = GetNode()->GetComponent<Image>();
    ApplyState(true);
}

void Button::SetInteractable(bool on) {
    if (_interactable == on) return;
    _interactable = on;
    if (!on) Release();
    ApplyState();
}

bool Button::IsInteractable() const {
    return _interactable && EventSystem::GroupsAllowInteraction(GetNode());
}

void Button::ApplyState(bool force) {
    State s = !IsInteractable() ? State::Disabled : (_pressed ? State::Pressed : State::Normal);
    if (!targetImage) { _state = s; return; }
    // Someone else set the image colour since our last tint: that is the new base colour.
    if (!_applied || targetImage->color != _lastSet) _base = targetImage->color;
    if (s == _state && _applied && !force) return;
    _state = s;
    const Color& tint = s == State::Disabled ? disabledColor : (s == State::Pressed ? pressedColor : normalColor);
    // The tint multiplies the saved base, not the colour on screen, so repeated presses do not
    // compound: white goes to 0.78, not on to 0.61.
    _lastSet = _base * tint;
    targetImage->SetColor(_lastSet);
    _applied = true;
}

void Button::Update() { ApplyState(); }  // a CanvasGroup above may have changed

void Button::Release() {
    if (!_pressed) return;
    _pressed = false;
    GetNode()->localScale = _restScale;
    Node::MarkSceneDirty();
}

void Button::OnDisable() { Release(); ApplyState(); }

bool Button::OnPointerDown(PointerEvent&) {
    // Without the !_pressed test a second press would save the already shrunken scale as the rest
    // scale.
    if (IsInteractable() && !_pressed) {
        _pressed = true;
        _restScale = GetNode()->localScale;
        GetNode()->localScale = _restScale * pressScale;
        Node::MarkSceneDirty();
    }
    ApplyState();
    return true;
}

bool Button::OnPointerUp(PointerEvent&) {
    Release();
    ApplyState();
    return true;
}

bool Button::OnPointerClick(PointerEvent&) {
    if (IsInteractable()) onClick.Invoke();
    return true;
}

}  // namespace lx
