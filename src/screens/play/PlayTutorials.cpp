/*
 * Drives the play screen's tutorials: a hand that leads the player through the answer key by key,
 * an animated petals demonstration, and the closing of the third-level panel. The hand relies on
 * correctLettersButtonIndex, so PlayBoard::FillPuzzleWithLetters must have run first. The petals
 * demonstration loops as a routine until its completed flag is set.
 */
#include "screens/play/PlayTutorials.h"

#include <algorithm>

#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"
#include "screens/play/MainGameButton.h"
#include "screens/play/MainGameController.h"
#include "screens/play/PlayScreenSupport.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"

namespace lx {

using namespace playscreen;

// Everything is locked first and MoveHandToButton then unlocks a single key; in the reverse order
// that key would be locked again.
void PlayTutorials::TutorialHand() {
    _play.EnableDisableScreenButtons(false);
    DisableWrongAnswerPuzzleButtons();
    _play._tutorialHand->SetActive(true);
    _play._tutorialHand->SetAsLastSibling();
    MoveHandToButton();
}

// Locks the needed keys too, since they are released one at a time. Only keys outside the answer
// change their text colour.
void PlayTutorials::DisableWrongAnswerPuzzleButtons() {
    for (size_t i = 0; i < _play.mainGameButtonsList.size(); ++i) {
        _play.mainGameButtonsList[i]->SetInteractable(false);
        bool needed = std::find(_play.correctLettersButtonIndex.begin(), _play.correctLettersButtonIndex.end(),
                                int(i)) != _play.correctLettersButtonIndex.end();
        if (!needed) _play.mainGameButtonsList[i]->ChangeTextColour();
    }
}

// The number of letters typed is the index of the next key. For a three-letter answer, counts 0, 1
// and 2 point at a key, and 3 hides the hand and marks the tutorial as completed.
void PlayTutorials::MoveHandToButton() {
    int typed = GlobalData::CurrentNumberOfKeyboardClicks;
    if (typed >= int(_play.correctLettersButtonIndex.size())) {
        _play._tutorialHand->SetActive(false);
        GlobalData::SetTutorialsCompleted(1);
        return;
    }
    int k = _play.correctLettersButtonIndex[size_t(typed)];
    MainGameButton* key = _play.mainGameButtonsList[size_t(k)];
    Node* label = key->buttonText ? key->buttonText->GetNode() : key->GetNode();
    Vec2 to = label->WorldPosition() + Vec2{15, 0};
    // Stops a move still under way, so two tweens do not pull the hand to different keys.
    Tweens::Kill(_play._tutorialHand);
    DOMove(_play._tutorialHand, to, 0.5f);
    key->SetInteractable(true);
}

// Lays a copy of the picture over the original under another parent, or puts it away. Asking to
// show it without a parent counts as hiding.
void PlayTutorials::EnableDisablePuzzleDuplicateImage(bool state, Node* parentTransform) {
    Node* picture = _play._puzzleImage->GetNode();
    if (state && parentTransform) {
        _play._puzzleImageDuplicate->SetParent(parentTransform);
        _play._puzzleImageDuplicate->SetAsLastSibling();
        _play._puzzleImageDuplicate->SetActive(true);
    } else {
        _play._puzzleImageDuplicate->SetParent(_play.topAreaParent);
        _play._puzzleImageDuplicate->SetActive(false);
    }
    // Size and world position are set after the parent change, so the copy lines up with the
    // picture whichever parent it has.
    _play._puzzleImageDuplicate->sizeDelta = picture->Size();
    _play._puzzleImageDuplicate->SetWorldPosition(picture->WorldPosition());
}

void PlayTutorials::ShowWordPetalsTutorial(bool tutorialState) {
    _play._wordPetalsPuzzleImage->SetActive(!tutorialState);
    _play._wordPetalTutorialLevelGO->SetActive(tutorialState);
    if (tutorialState) {
        // An earlier run is stopped first, so two loops never switch the same image.
        RoutineRunner::Stop(_play._petalsAnimation);
        _play._petalsAnimation = RoutineRunner::Start(_play.GetNode(), WordPetalsTutorialAnimation());
    }
}

Routine PlayTutorials::WordPetalsTutorialAnimation() {
    co_await Wait(0.1);
    // Without sprites, the index and the modulo below would have nothing to work on.
    if (_play._wordPetalTutorialSprites.empty()) co_return;
    size_t i = 0;
    while (!GlobalData::WordPetalsTutorialCompleted()) {
        _play._wordPetalTutorialImage->SetSprite(_play._wordPetalTutorialSprites[i]);
        // Frames 2, 5 and 8 are held longer. With nine sprites, one round takes 3 x 0.8 + 6 x 0.1
        // = 3 seconds.
        co_await Wait(i == 2 || i == 5 || i == 8 ? 0.8 : 0.1);
        i = (i + 1) % _play._wordPetalTutorialSprites.size();
    }
}

void PlayTutorials::OnClick_WordPetalTutorialCloseButton() {
    SoundManager::PlayClick();
    GlobalData::SetWordPetalsTutorialCompleted(1);
    GlobalData::Prefs().Save();  // seen once: a kill must not show it again
    // The flag alone would end the loop only after its current wait; stopping it ends it now.
    RoutineRunner::Stop(_play._petalsAnimation);
    _play._wordPetalsPuzzleImage->SetActive(true);
    _play._wordPetalTutorialLevelGO->SetActive(false);
}

void PlayTutorials::OnClick_ThirdLevelTutorialCloseButton() {
    // Looked up before the fade and possibly null, which is why the callback tests it.
    auto* b = _play._thirdLevelTutorialCloseGroup->GetNode()->GetComponent<Button>();
    DOFade(_play._thirdLevelTutorialCloseGroup, 0, 0)->OnComplete([b] {
        if (b) b->SetInteractable(false);
    });
    _play._tutorialThirdLevelGO->SetActive(false);
}

}  // namespace lx
