/*
 * Shared steps for leaving a reward screen: the next main-mode level is either played at once or
 * preceded by a hard-level offer. Showing the offer leaves the board as it is; only the play path
 * rebuilds it, before its screen shows.
 */
#include "rewards/RewardFlows.h"

#include "play/MainGameController.h"
#include "shell/UIManager.h"
#include "state/GlobalData.h"

namespace lx::RewardFlows {

void Show(GameScreen screen) {
    if (auto* ui = UIManager::Instance()) ui->ShowUIPanel(screen);
}

bool HardLevelOfferDue(bool mainModeOnly) {
    int current = GlobalData::ParseIntLenient(GlobalData::PlayerCurrentLexorraLevel());
    // Due at levels 6, 16, 26 and so on: level 16 gives 15 % 10 = 5. An empty list of remaining
    // hard levels rules it out.
    if ((current - 1) % 10 != 5 || GlobalData::RemainingRewardedHardLevelsList.empty()) return false;
    return !mainModeOnly || GlobalData::CurrentGameMode == GameModes::Lexorra;
}

void RebuildBoard() {
    if (auto* game = MainGameController::Instance()) game->ChangeLevelFromLevelsMenu();
}

void PlayCurrentLevel() {
    RebuildBoard();
    Show(GameScreen::MainGame);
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
