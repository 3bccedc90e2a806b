#pragma once
#include "platform/Routine.h"

namespace lx {

class LevelEndController;
class Node;

// The level end's animations: the clap, the confetti and the earned-bulbs badge, the bulbs that
// fly to the counter (the clear reward and a video's), the star counters and the extreme bar, the
// claim button's beat, and the buttons fading in once the celebration is over.
class LevelEndAnimations {
public:
    explicit LevelEndAnimations(LevelEndController& screen) : _screen(screen) {}

    void EnableStarCounter(bool state);
    void StarPulse(Node* star, float delay, bool shine, bool completes);
    void PlayStarCountAnimation();
    void LightExtremeStar(int i);
    Routine ClapSequence();
    Routine CelebrationSequence();
    Routine LevelClearBulbFlight();
    Routine VideoBulbFlight(int amount);
    Routine ClaimAttentionLoop();
    void GetBulbsFromAdButtonScaleAnimation();
    void SetButtonsAlpha(float alpha);
    void FadeButtonsIn();
    void StopClap();

private:
    LevelEndController& _screen;
};

}  // namespace lx
