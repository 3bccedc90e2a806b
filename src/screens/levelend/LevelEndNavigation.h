#pragma once
#include "state/GameModes.h"

namespace lx {

class LevelEndController;
class Node;

// Where the level end's buttons lead: Next (through the leaderboard invitation, the spin wheel,
// the challenge and hard-level offers, the first daily challenge or the coming-soon panel), the
// continue buttons, replay and restart, home, the levels list, settings and the free-bulb screen.
class LevelEndNavigation {
public:
    explicit LevelEndNavigation(LevelEndController& screen) : _screen(screen) {}

    void OnClick_PlayNextLevelButton();
    void CheckSpinWheelOrMoveToNextLevel();
    void OpenNextLevel();
    void DailyRoute();
    void ShowComingSoon();
    void ContinueToMode(GameModes target, GameModes buttonMode);
    void OnClick_DingbatsContinueToLexorraButton();
    void OnClick_WordsPetalContinueToLexorraButton();
    void OnClick_ReplayLevelButton();
    void RestartMode(GameModes mode);
    void OnClick_RestartGame();
    void OnClick_RestartDingbat();
    void OnClick_HomeButton();
    void OnClick_MoreLevelsComingSoonHomeButton();
    void OnClick_LevelsListButton();
    void OnClick_SettingsButton();
    void OnClick_GetMoreBulbsFromAdButton();
    void OnClick_ContinueChallengeButton();
    bool OfferChallengeSet();
    bool FirstDailyChallengeDue() const;

private:
    LevelEndController& _screen;
};

}  // namespace lx
