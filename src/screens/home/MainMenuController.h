#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Routine.h"
#include "state/GameModes.h"
#include "ui/UIBaseBox.h"

namespace lx {

class Button;
class Node;
class Text;
namespace MainMenuRules { struct ModeRow; }

// The home screen (template "MainMenu"): counters, one button per mode with its progress and
// pending-unlock look, the totals, the daily-challenge panel, the leaderboard button with its
// lock and spotlight, the one-time tutorial message and the quit confirmation.
class MainMenuController : public UIBaseBox {
public:
    static MainMenuController* Instance() { return _instance; }
    static void Register();  // the "MainMenuController" component type

    void Show() override;
    void SetChallengeTexts();
    void SetChallengeButtons();
    void CheckDailyChallengePanels();
    void UpdateTimeLeft();
    void SetLeaderboardButton();
    void CleanupAfterLeaderboardTutorial();
    void ShowUnlockIdleAnimations(GameModes gameModeOpened);

    void OnClick_PlayLexorraButton();
    void OnClick_DingbatsButton();
    void OnClick_WordPetalsButton();
    void OnClick_HardLevelNonRewardedButton();
    void OnClick_ExtremeLevelsButton();
    void OnClick_ChallengeButton(ChallengeSets challengeSetSelected);
    void OnClick_SettingsButton();
    void OnClick_DailyRewardButton();
    void OnClick_WheelRewardButton();
    void OnClick_PlayDailyChallengeButton();
    void OnClick_ShopButton();
    void OnClick_LeaderboardButton();
    void OnClick_MainMenuHomeButton();

    // The parts of one mode button; rows without a pending flag have only the first three.
    struct RowParts {
        const MainMenuRules::ModeRow* row = nullptr;
        Node* button = nullptr;
        Button* buttonComponent = nullptr;
        Text* progress = nullptr;
        Node* progressPill = nullptr;  // the progress text's backing, shown and hidden with it
        Text* locked = nullptr;
        Node* grey = nullptr;
        Node* lock = nullptr;
        Node* idleGlow = nullptr;
        Node* openGlow = nullptr;
        Node* shine = nullptr;
    };
    const RowParts* PartsOf(GameModes mode) const;
    bool LeaderboardSpotlightOn() const { return _spotlightOn; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    RowParts* Parts(GameModes mode);
    void ApplyPlayButtonModeRule();
    void AbandonPendingRewardedHardLevel();
    void OnClick_ModeWithUnlock(GameModes mode);
    void StopLockAnimations(RowParts& parts);
    void PlayMode(GameModes mode);
    Routine UnlockSequence(GameModes mode);
    Routine TutorialStep();
    Routine DailyCountdown();
    void HandleBackKey();
    void ShowQuitConfirmation();
    void RefreshCounters();

    std::vector<RowParts> _rows;
    Text* _bulbCounter = nullptr;
    Text* _starCounterTextTMP = nullptr;
    Text* totalLevelsPlayedTxt = nullptr;
    Text* totalMoreLevelsPlayedTxt = nullptr;
    Node* _dailyChallengeActivePanel = nullptr;
    Node* _dailyChallengeLockedPanel = nullptr;
    Text* _playDailyChallengeButtonTextTMP = nullptr;
    Text* _dailyChallengeLockedTextTMP = nullptr;
    Node* _leaderboardLockedButtonImage = nullptr;
    Node* _leaderboardButtonImageGO = nullptr;
    Node* _leaderboardBackgroundImageGO = nullptr;
    // The drawing layer above the dimming layer that holds the leaderboard button while the
    // spotlight is on; the button goes back to its own parent afterwards.
    Node* _leaderboardTutorialCanvas = nullptr;
    Node* _leaderboardHomeParent = nullptr;
    int _leaderboardHomeIndex = 0;
    bool _spotlightOn = false;
    Node* mainMenuRectTransform = nullptr;
    Node* _unlockInputBlocker = nullptr;  // holds every tap while an unlock plays
    std::string _backgroundMusic;
    RoutineHandle _dailyTimer;
    bool _processing = true;  // false while the quit confirmation is up
    static inline MainMenuController* _instance = nullptr;
};

}  // namespace lx
