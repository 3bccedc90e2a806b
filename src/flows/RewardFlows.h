#pragma once
#include <string>
#include <vector>

#include "platform/Tween.h"

#include "ui/GameScreen.h"

namespace lx {

class Button;
class CanvasGroup;
class Node;

// Routing shared by the reward and offer screens.
namespace RewardFlows {

void Show(GameScreen screen);
// After the main-mode level ending in 5 (the current level leaves 5 when one less is divided by
// 10) with rewarded hard levels left, the hard-level offer; otherwise back to the play screen at
// the current level. `mainModeOnly`: the offer also needs the main mode to be the one played.
void ContinueMainModeOrOfferHardLevel(bool mainModeOnly);
bool HardLevelOfferDue(bool mainModeOnly);
// Rebuilds the play board for the current mode and shows it.
void PlayCurrentLevel();
void RebuildBoard();
// ASCII upper case, whatever the locale (end texts are shown in capitals).
std::string UpperInvariant(std::string text);
// The offer screens' buttons: Play breathes from 1 s on, No thanks fades in after 2 s and only
// then takes taps. The tweens are added to `tweens` so the screen can stop them when hidden.
void OfferButtonTweens(Node* play, CanvasGroup* noThanksGroup, Button* noThanks, std::vector<TweenPtr>& tweens);

}  // namespace RewardFlows

}  // namespace lx
