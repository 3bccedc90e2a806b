#pragma once

#include "platform/Routine.h"

namespace lx {

class MainGameController;
class Node;

// The play screen's rewarded videos: the video button, the bulbs that fly from it to the counter
// when a video pays, and the way to the free-bulb screen.
class PlayRewardFlights {
public:
    explicit PlayRewardFlights(MainGameController& play) : _play(play) {}

    void OnClick_RewardBulbsButton();
    void ShowRewardedAd(bool showBulbAnimation);
    Routine AdButtonBulbCollectionAnimation();
    void OnClick_GetMoreBulbsFromAdButton();

private:
    MainGameController& _play;
};

}  // namespace lx
