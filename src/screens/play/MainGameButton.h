#pragma once
#include <string>

#include "platform/Component.h"

namespace lx {

class Button;
class Image;
class Text;

// One keyboard key of the play screen. Its letter is its label (set in the layout, in the order
// QWERTYUIOPASDFGHJKLZXCVBNM); a press places that letter in the next free answer slot.
class MainGameButton : public Component {
public:
    static void Register();  // the "MainGameButton" component type

    Text* buttonText = nullptr;
    std::string _letters = "key";  // key-press sound

    void Init(int index);
    // A full key press: the one the finger's release, the physical keyboard and the reveal
    // assist all make.
    void Press();
    void MoveTextToButtons(int buttonIndex, int textIndex);
    std::string GetLetter() const;
    void ChangeTextColour();
    bool IsInteractable() const { return _interactable; }
    void SetInteractable(bool on) { _interactable = on; }
    int Index() const { return _buttonIndex; }

    void Awake() override;

private:
    std::string _buttonLetter;
    int _buttonIndex = 0;
    bool _interactable = true;
    Button* _button = nullptr;
    Image* _image = nullptr;
};

}  // namespace lx
