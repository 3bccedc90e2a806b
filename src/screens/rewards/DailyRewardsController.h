#pragma once
#include <vector>

#include "platform/Routine.h"
#include "platform/Tween.h"
#include "ui/UIBaseBox.h"

namespace lx {

class Button;
class CanvasGroup;
class FrameAnimation;
class Image;
class Node;
class Text;

// One day tile of the calendar: its look for claimed, open and later days.
class DailyRewardsButtonController : public Component {
public:
    static void Register();  // the "DailyRewardsButtonController" component type
    int dayNumber = 0;       // 0..6, from the layout

    void Init(int count, double elapseTime);
    void StopAnimations();

    void Awake() override;

    Image* _backgroundImage = nullptr;
    Node* _checkMarkImage = nullptr;
    Node* _bulbImage = nullptr;
    Node* _bgAnimation = nullptr;

private:
    TweenPtr _pulse;
};

// The seven-day gift calendar (template "DailyRewards"). Shown after a solved level when a gift
// is due, or from the home screen. Leaving goes on to the level-end screen, except when the
// calendar was opened from the home screen: then it goes back there, because the level end's
// bookkeeping would count a level that was not played.
class DailyRewardsController : public UIBaseBox {
public:
    static DailyRewardsController* Instance() { return _instance; }
    static void Register();  // the "DailyRewardsController" component type

    void Show() override;
    void OnClick_DailyRewardButton(int dayNumber);
    void OnClick_CollectDailyRewardButton();
    void OnClick_CollectDoubleRewardAdButton();
    void OnClick_BackButton();
    void OnClick_LevelListButton();
    void OnClick_GetMoreBulbsFromAdButton();

    double ElapseTime() const { return elapseTime; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void Opening();
    void ClaimPopupEntrance();
    void SeventhDayReveal();
    void StartBoxIdle();
    void SetClaimButtons(bool on);
    void RecordClaim();
    Routine ShakeCurrentTile();
    Routine FinishClaim(Node* from, bool credit);
    void StopShine();
    void Leave();
    void ResetAnimations();

    std::vector<DailyRewardsButtonController*> _dailyRewardsButtonControllerList;
    std::vector<int> _dailyRewardAmountPerDayList;
    std::vector<Node*> _giftCollectionPanelTransformList;
    std::vector<Vec2> _tileHome;
    int _dailyRewardAmount = 0;
    double elapseTime = 0;

    Node* _rewardDisplayPanel = nullptr;
    Node* _rewardCollectionPanel = nullptr;
    Node* _bulbAndRewardTextCollectionPanel = nullptr;
    Node* _finalDayRewardCollectionPanel = nullptr;
    Node* _rewardCountPanel = nullptr;
    Text* _rewardAmountText = nullptr;
    Text* _nextDayRewardText = nullptr;
    Text* _bulbCounterText = nullptr;
    Button* _collectRewardButton = nullptr;
    Button* _collectDoubleRewardAdButton = nullptr;
    CanvasGroup* _collectRewardGroup = nullptr;
    CanvasGroup* _collectDoubleRewardGroup = nullptr;
    std::vector<Node*> _stars;
    Node* _giftBoxImageImageRT = nullptr;
    Node* _rewardCollectionPanelBulbImage = nullptr;
    Node* _videoImage = nullptr;
    Node* _rewardAnimObj = nullptr;
    FrameAnimation* _finalDayRewardAnimator = nullptr;
    Node* _popupBackgroundAnimationOne = nullptr;
    Node* _popupBackgroundAnimationTwo = nullptr;
    Node* _videoButtonGlow = nullptr;
    Node* _finalRewardStars = nullptr;
    Node* _bulbIconTemplate = nullptr;
    std::string _coinsCollectionSound = "coins";

    bool _shownOnce = false;
    bool _leaving = false;
    RoutineHandle _shake, _claim, _starsDelay;
    std::vector<TweenPtr> _tweens;
    static inline DailyRewardsController* _instance = nullptr;
};

}  // namespace lx
