/*
 * Runs a single-line text field: its focus, its UTF-8 text with an optional length limit, and a
 * blinking caret. Typed text and Backspace both end in SetText, which cleans and trims the string,
 * redraws and then notifies. Focus is shared through EventSystem, which holds one focused field,
 * so taking it ends the other field's editing first. Awake has to find a text node before a caret
 * can exist; without one the field still keeps its text.
 */
#include "platform/InputField.h"
#include "platform/Scene.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cmath>

#include "platform/Clock.h"
#include "platform/EventSystem.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Text.h"

namespace lx {

namespace {
// Counts the bytes that are not UTF-8 continuation bytes (10xxxxxx): "é" is C3 A9 and only C3
// counts, so it is one character.
size_t CodePoints(const std::string& s) {
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}
// Keeps at most `limit` code points.
std::string TakeCodePoints(const std::string& s, size_t limit) {
    size_t n = 0, i = 0;
    for (; i < s.size(); ++i) {
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) {
            // Stops at the lead byte of the first character too many, so no sequence is split:
            // "aéb" with limit 2 keeps three bytes.
            if (n == limit) break;
            ++n;
        }
    }
    return s.substr(0, i);
}
void PopCodePoint(std::string& s) {
    while (!s.empty()) {
        unsigned char c = static_cast<unsigned char>(s.back());
        s.pop_back();
        if ((c & 0xC0) != 0x80) break;
    }
}
// Single line: drop control characters (newlines, tabs) that text input may carry.
std::string StripControls(const std::string& s) {
    std::string out;
    for (char c : s)
        if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7f) out += c;
    return out;
}
bool TextInputAvailable() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

// SDL's browser backend opens no keyboard of the phone's for text input: the page does
// (platform/web/phone.js). A desktop has its own keyboard.
void ShowPhoneKeyboard(bool on) {
#ifdef __EMSCRIPTEN__
    EM_ASM({ if (Module.lexorraTextField) Module.lexorraTextField($0); }, on ? 1 : 0);
#else
    (void)on;
#endif
}
}  // namespace

void InputField::Awake() {
    Node* n = GetNode();
    if (!textComponent)
        if (Node* t = n->FindDeep("Text")) textComponent = t->GetComponent<Text>();
    if (!placeholder)
        if (Node* p = n->FindDeep("Placeholder")) placeholder = p->GetComponent<Text>();
    if (!_caret && textComponent) {
        // The caret sits beside the text node, on top of it, and never takes input.
        Node* host = textComponent->GetNode()->Parent() ? textComponent->GetNode()->Parent() : n;
        _caret = host->CreateChild("Caret");
        auto* img = _caret->AddComponent<Image>();
        img->raycastTarget = false;
        img->color = textComponent->color;
        _caret->SetActive(false);
    }
    Refresh();
}

void InputField::SetText(const std::string& text, bool notify) {
    std::string t = StripControls(text);
    if (characterLimit > 0) t = TakeCodePoints(t, size_t(characterLimit));
    // Compared after cleaning, so input that changes nothing redraws and notifies nothing.
    if (t == _text) return;
    _text = std::move(t);
    Refresh();
    if (notify) onValueChanged.Invoke(_text);
}

void InputField::Refresh() {
    if (textComponent) textComponent->SetText(_text);
    if (placeholder) placeholder->GetNode()->SetActive(_text.empty());
    PlaceCaret();
}

void InputField::PlaceCaret() {
    if (!_caret || !textComponent) return;
    // Estimated end of the text: the display font averages a little over half an em per glyph.
    Node* tn = textComponent->GetNode();
    Rect r = tn->LocalRect();
    float w = std::min(r.w, float(CodePoints(_text)) * textComponent->fontSize * 0.55f);
    // With r.x = -150, r.w = 300 and five characters at size 40, w is 5 * 40 * 0.55 = 110: the
    // caret goes to -40 when left aligned, 150 when right aligned and 55 when centred.
    float x = textComponent->align == Text::Align::Left ? r.x + w
            : textComponent->align == Text::Align::Right ? r.x + r.w
            : r.x + (r.w + w) * 0.5f;
    Vec2 local = tn->LocalMatrix().Apply({x, r.y + r.h * 0.5f});
    _caret->anchorMin = _caret->anchorMax = {0.5f, 0.5f};
    _caret->pivot = {0, 0.5f};
    _caret->sizeDelta = {4, textComponent->fontSize * 1.1f};
    _caret->SetLocalPosition(local);
}

bool InputField::CaretVisible() const {
    if (!_focused) return false;
    if (caretBlinkRate <= 0) return true;
    double period = 1.0 / caretBlinkRate;
    // Counted from the moment of focus, so the caret starts visible: at 0.85 blinks per second the
    // period is about 1.18 s, and the first 0.59 s of it is shown.
    double phase = std::fmod(Time::UnscaledTime() - _focusTime, period);
    return phase < period * 0.5;
}

void InputField::Update() {
    if (_caret) {
        bool show = CaretVisible();
        if (_caret->ActiveSelf() != show) _caret->SetActive(show);
        if (_focused && caretBlinkRate > 0) {
            double half = 0.5 / caretBlinkRate;
            // Asks for an update at the next blink edge: 1 s after focus, with a half of 0.59 s,
            // that is about 0.18 s away.
            Scene::RequestUpdateIn(half - std::fmod(Time::UnscaledTime() - _focusTime, half));
        }
    }
}

void InputField::ActivateInputField() {
    if (_focused || !interactable || !IsActiveAndEnabled() || !EventSystem::GroupsAllowInteraction(GetNode())) return;
    // The other field goes first because its deactivation stops text input and hides the phone
    // keyboard, which would undo the start below.
    if (auto* other = EventSystem::FocusedField(); other && other != this) other->DeactivateInputField();
    _focused = true;
    _focusTime = Time::UnscaledTime();
    EventSystem::SetFocusedField(this);
    if (TextInputAvailable()) SDL_StartTextInput();
    ShowPhoneKeyboard(true);
    Update();
    onSelect.Invoke(_text);
}

void InputField::DeactivateInputField() {
    if (!_focused) return;
    // Cleared before onEndEdit, so a listener that deactivates the field again returns at once.
    _focused = false;
    if (EventSystem::FocusedField() == this) EventSystem::SetFocusedField(nullptr);
    if (TextInputAvailable()) SDL_StopTextInput();
    ShowPhoneKeyboard(false);
    if (_caret) _caret->SetActive(false);
    onEndEdit.Invoke(_text);
}

void InputField::OnDisable() { DeactivateInputField(); }

// Drops only the shared pointer; onEndEdit is not raised from here.
void InputField::OnDestroy() {
    if (EventSystem::FocusedField() == this) EventSystem::SetFocusedField(nullptr);
}

bool InputField::OnPointerClick(PointerEvent&) {
    ActivateInputField();
    return true;
}

bool InputField::HandleKey(const KeyEvent& e) {
    if (!_focused) return false;
    switch (e.key) {
        case Key::Backspace: {
            if (_text.empty()) return true;
            std::string t = _text;
            PopCodePoint(t);
            SetText(t);
            return true;
        }
        case Key::Return: DeactivateInputField(); return true;
        case Key::Letter: return true;  // its text arrives as text input
        default: return false;
    }
}

void InputField::InsertText(const std::string& utf8) {
    if (!_focused) return;
    std::string add = StripControls(utf8);
    if (add.empty()) return;
    if (characterLimit > 0) {
        size_t have = CodePoints(_text);
        // Also keeps the subtraction below from wrapping when the text is already longer than the
        // limit. With limit 10 and 8 characters present, 2 more are taken.
        if (have >= size_t(characterLimit)) return;
        add = TakeCodePoints(add, size_t(characterLimit) - have);
    }
    SetText(_text + add);
}

}  // namespace lx
