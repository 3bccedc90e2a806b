#pragma once
#include <string>

#include "platform/Math.h"
#include "platform/Routine.h"
#include "ui/UIBaseBox.h"

namespace lx {

class Button;
class Node;
class Text;

// The daily challenge calendar (template "DailyChallengeMenu"): thirty day cells, today's
// playable, tomorrow's counting down, and bonus slots that pay once a day's puzzle is solved,
// one free and one for a video.
class DailyChallengeMenuController : public UIBaseBox {
public:
    static DailyChallengeMenuController* Instance() { return _instance; }
    static void Register();  // this and the two cell component types

    void Show() override;
    void RefreshDays();
    void EnableDisableTimeRemainingText(bool state, const std::string& timeRemaining);
    // The bulb flight of a bonus: `pos` is where the bulbs start, `parentObj` holds them.
    void IncrementBulbs(Vec2 pos, Node* parentObj, bool rewardedAd);
    Routine BulbCollectionAnimation(Vec2 pos, Node* parentObj, bool rewardedAd);
    void OnClick_CloseButton();

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    Text* _bulbCounterText = nullptr;
    Text* _timeRemainingText = nullptr;
    Node* _dcMenuPanelRectTransform = nullptr;
    Node* _bulbIconTemplate = nullptr;
    std::string _addCoinsSound = "coins";
    static inline DailyChallengeMenuController* _instance = nullptr;
};

// One day cell; `_dayLevel` comes from the layout.
class DailyChallengeMenuButtonsController : public Component {
public:
    int _dayLevel = 1;
    void Init();
    void OnClick_DCMenuButton();
    void UpdateTimeLeft();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine Countdown();
    Button* _dayChallengeButton = nullptr;
    Text* _levelText = nullptr;
    Node* _dailyChallengeCompletedImage = nullptr;
    Node* _dailyChallengePlayImage = nullptr;
    Node* _dailyChallengeLockedImage = nullptr;
    Node* _dailyChallengeNextDayImage = nullptr;
    bool _playable = false;
    RoutineHandle _countdown;
};

// One bonus slot; `_bonusForDayLevel` (from the layout) is the day whose puzzle unlocks it.
class DailyChallengeMenuExtraButtonsController : public Component {
public:
    int _bonusForDayLevel = 5;
    void PreInitState();
    void Init();
    void FreeRewardClaim();
    void VideoRewardClaim();

    void Awake() override;
    void OnEnable() override;

private:
    Button* _freeRewardButton = nullptr;
    Node* _freeRewardLocked = nullptr;
    Node* _freeRewardUnlocked = nullptr;
    Node* _freeRewardClaimed = nullptr;
    Button* _videoRewardButton = nullptr;
    Node* _videoRewardLocked = nullptr;
    Node* _videoRewardUnlocked = nullptr;
    Node* _videoRewardClaimed = nullptr;
    bool _freeTap = false, _videoTap = false;
};

}  // namespace lx
