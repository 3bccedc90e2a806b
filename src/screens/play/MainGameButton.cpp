/*
 * Turns a press on one keyboard key into a letter of the answer. Init readies the key for a board
 * and gives it its index; Press then passes the letter and that index to MainGameController and
 * raises the shared click counter, which doubles as the number of the next free slot.
 */
#include "screens/play/MainGameButton.h"

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Image.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/TweenShortcuts.h"
#include "screens/play/MainGameController.h"
#include "state/GlobalData.h"
#include "state/PlayRules.h"
#include "ui/SoundManager.h"

namespace lx {

void MainGameButton::Register() {
    ComponentRegistry::Register("MainGameButton", [](const nlohmann::json& json) {
        LayoutProps props(json);
        props.MarkUsed("type");
        auto key = std::make_unique<MainGameButton>();
        key->_letters = props.String("sound", key->_letters);
        props.RejectUnknown();
        return key;
    });
}

void MainGameButton::Awake() {
    _button = GetNode()->GetComponent<Button>();
    _image = GetNode()->GetComponent<Image>();
    // A label assigned beforehand is kept.
    if (!buttonText) buttonText = GetNode()->GetComponentInChildren<Text>(true);
    if (_button) _button->onClick.AddListener([this] { Press(); });
}

// The index must be the key's position in the controller's mainGameButtonsList, which uses it to
// find the key again. Enabling the component also undoes the tutorial, which disables keys already
// pressed.
void MainGameButton::Init(int index) {
    _buttonLetter = PlayRules::ToUpper(buttonText ? buttonText->GetText() : std::string());
    _buttonIndex = index;
    _interactable = true;
    if (buttonText) buttonText->SetColor(Color{0, 0, 0, 1});
    if (_button) _button->SetEnabled(true);
    SetEnabled(true);
    if (buttonText) DOFade(buttonText, 1, 0);
    if (_image) DOFade(_image, 1, 0);
}

void MainGameButton::Press() {
    if (!_interactable || !Enabled()) return;
    // After a board reset the maximum is 0, so presses are refused until a new maximum is set.
    if (GlobalData::CurrentNumberOfKeyboardClicks >= GlobalData::MaxNumberOfKeyboardClicksAllowed) return;
    SoundManager::Play(_letters);
    if (auto* game = MainGameController::Instance()) game->SetAnswerText(_buttonLetter, _buttonIndex);
    // Raised last, because SetAnswerText reads the counter as the slot to fill: with 2 letters
    // placed, the third goes into slot 2.
    GlobalData::CurrentNumberOfKeyboardClicks += 1;
}

// textIndex counts from 1, so 1 means the first slot, and 0 or less means nothing to take back.
void MainGameButton::MoveTextToButtons(int, int textIndex) {
    if (textIndex > 0)
        if (auto* game = MainGameController::Instance()) game->RemoveTextFromAnswer(textIndex);
}

std::string MainGameButton::GetLetter() const {
    return PlayRules::ToUpper(buttonText ? buttonText->GetText() : std::string());
}

void MainGameButton::ChangeTextColour() {
    if (buttonText)
        if (auto* game = MainGameController::Instance()) buttonText->SetColor(game->puzzlebuttonTextDisableColor);
}

}  // namespace lx
