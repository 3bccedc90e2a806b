#pragma once

#include "platform/Routine.h"

namespace lx {

class MainGameController;
class Node;

// The play screen's guided tutorials: the hand that walks a new player through the first answer
// key by key, the Word Petals demonstration and the third level's note.
class PlayTutorials {
public:
    explicit PlayTutorials(MainGameController& play) : _play(play) {}

    void TutorialHand();
    void DisableWrongAnswerPuzzleButtons();
    void MoveHandToButton();
    void EnableDisablePuzzleDuplicateImage(bool state, Node* parentTransform);
    void ShowWordPetalsTutorial(bool tutorialState);
    Routine WordPetalsTutorialAnimation();
    void OnClick_WordPetalTutorialCloseButton();
    void OnClick_ThirdLevelTutorialCloseButton();

private:
    MainGameController& _play;
};

}  // namespace lx
