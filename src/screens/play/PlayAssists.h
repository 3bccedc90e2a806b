#pragma once
#include "platform/Routine.h"

namespace lx {

class MainGameController;
class Node;

// The play screen's assists: the hint, the one-letter reveal and the skip (each paid in bulbs,
// or the free-bulb screen when they are short), and the beat that draws the eye to their buttons
// and to the video button.
class PlayAssists {
public:
    explicit PlayAssists(MainGameController& play) : _play(play) {}

    void OnClick_HintButton();
    void OnClick_RevealeAnswer();
    void OnClick_SkipLevel();
    void ConfirmSkip(int b);
    Routine AttentionLoop(float first, float every, bool claim);
    void ButtonBounceAnimation();
    void ClaimButtonBounceAnimation();

private:
    MainGameController& _play;
};

}  // namespace lx
