/*
 * Navigation between the reward screens, the hard-level offer and the board, plus the offer
 * buttons' animation. Continuing checks the offer first and otherwise rebuilds the board before
 * showing it; a step whose screen or manager has no instance is skipped.
 */
#include "flows/RewardFlows.h"

#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/TweenShortcuts.h"
#include "state/GlobalData.h"
#include "ui/PlayScreen.h"
#include "ui/UIManager.h"

namespace lx::RewardFlows {

void Show(GameScreen screen) {
    if (auto* ui = UIManager::Instance()) ui->ShowUIPanel(screen);
}

bool HardLevelOfferDue(bool mainModeOnly) {
    int current = GlobalData::ParseIntLenient(GlobalData::PlayerCurrentLexorraLevel());
    // The pointer has already moved on: 16 gives 15 % 10 = 5, so level 15 was just finished, while
    // 15 gives 4 and no offer.
    if ((current - 1) % 10 != 5 || GlobalData::RemainingRewardedHardLevelsList.empty()) return false;
    return !mainModeOnly || GlobalData::CurrentGameMode == GameModes::Lexorra;
}

void RebuildBoard() {
    if (auto* game = PlayScreen::Instance()) game->ChangeLevelFromLevelsMenu();
}

void PlayCurrentLevel() {
    RebuildBoard();
    Show(GameScreen::MainGame);
}

void OfferButtonTweens(Node* play, CanvasGroup* noThanksGroup, Button* noThanks, std::vector<TweenPtr>& tweens) {
    play->localScale = {0.98f, 0.98f};
    noThanksGroup->SetAlpha(0);
    noThanks->SetInteractable(false);
    tweens.push_back(DOScale(play, 1.09f, 1.7f)->SetDelay(1.f)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo));
    // Taps open at 3 s, the 2 s delay plus the 1 s fade. The callback holds a raw pointer, so the
    // button must outlive the tween.
    tweens.push_back(DOFade(noThanksGroup, 1.f, 1.f)->SetDelay(2.f)->SetEase(Ease::Linear)->OnComplete([noThanks] {
        noThanks->SetInteractable(true);
    }));
}

std::string UpperInvariant(std::string text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return text;
}

void ContinueMainModeOrOfferHardLevel(bool mainModeOnly) {
    if (HardLevelOfferDue(mainModeOnly)) Show(GameScreen::HardLevelOfferMenu);
    else PlayCurrentLevel();
}

}  // namespace lx::RewardFlows
