#pragma once
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"
#include "platform/Input.h"

namespace lx {

class Node;
class Text;

// Single-line text entry. A tap focuses it (and starts the platform's text input); typed text
// arrives as text-input events, Backspace deletes the last character and Return ends editing,
// as does a press anywhere else. Letter key-downs are swallowed while focused (their text
// comes separately as text input) so a game keyboard listener does not type them too.
// Displays through child Text nodes bound by name: "Text" and "Placeholder" (shown when empty).
class InputField : public Component {
public:
    Event<std::string> onValueChanged;
    Event<std::string> onSelect;
    Event<std::string> onEndEdit;
    int characterLimit = 0;        // in characters (code points); 0 = no limit
    float caretBlinkRate = 0.85f;  // blinks per second
    bool interactable = true;
    Text* textComponent = nullptr;
    Text* placeholder = nullptr;

    const std::string& GetText() const { return _text; }
    void SetText(const std::string& text, bool notify = true);
    bool IsFocused() const { return _focused; }
    void ActivateInputField();    // focus, as a tap does
    void DeactivateInputField();  // ends editing (onEndEdit)
    bool CaretVisible() const;
    Node* Caret() const { return _caret; }

    // From the event system while focused.
    bool HandleKey(const KeyEvent& e);
    void InsertText(const std::string& utf8);

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    bool OnPointerDown(PointerEvent&) override { return true; }
    bool OnPointerClick(PointerEvent&) override;

private:
    void Refresh();
    void PlaceCaret();
    std::string _text;
    bool _focused = false;
    double _focusTime = 0;
    Node* _caret = nullptr;
};

}  // namespace lx
