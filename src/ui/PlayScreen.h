#pragma once
#include "ui/RegisteredScreen.h"

namespace lx {

class Node;

// What other screens ask of the play screen (rebuild the board for the current level, the
// tutorial's picture and hand, the level end's pending bulb flight). MainGameController is the
// one implementation.
class PlayScreen : public RegisteredScreen<PlayScreen> {
public:
    // Set when a cleared level paid its clear reward; the level end flies the bulbs and clears it.
    bool addCoins = false;

    virtual void ChangeLevelFromLevelsMenu() = 0;
    virtual void SetDisableImageState(bool state) = 0;
    virtual void EnableDisablePuzzleDuplicateImage(bool state, Node* parentTransform) = 0;
    virtual void TutorialHand() = 0;

protected:
    ~PlayScreen() = default;
};

}  // namespace lx
