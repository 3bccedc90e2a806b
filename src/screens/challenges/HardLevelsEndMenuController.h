#pragma once
#include <string>
#include <vector>

#include "platform/Routine.h"
#include "platform/Tween.h"
#include "ui/UIBaseBox.h"

namespace lx {

class Button;
class Node;
class Text;

// The end screen of a won rewarded hard level (template "HardLevelsEndMenu"), created for each
// win and destroyed when left (unless the player only looks at the settings or free-bulb screen).
// Showing it records the win; it pays the clear reward at once and offers as much again for a
// video.
class HardLevelsEndMenuController : public UIBaseBox {
public:
    static HardLevelsEndMenuController* Instance() { return _instance; }
    static void Register();  // the "HardLevelsEndMenuController" component type

    void Show() override;
    void ResetHardLevelValues();
    void CollectHardLevelRewardButton();
    void EnableRewardPopup(bool levelClearReward);
    void OnClick_ClaimBulbsFromAdButton();
    void OnClick_MoveToNextLevelButton();
    void OnClick_HomeButton();
    void OnClick_SettingsButton();
    void OnClick_ShopButton();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    int _currentHardLevel = -1;
    Text* _levelNumberText = nullptr;
    Text* _youWonBulbsText = nullptr;
    Text* _getBulbsButtonText = nullptr;
    Text* _bulbCounterText = nullptr;
    Text* _hardLevelEndText = nullptr;
    Node* _rewardPopupTransform = nullptr;
    Text* _rewardPopupText = nullptr;
    Button* _collectHardLevelRewardButton = nullptr;
    std::string _addCoinSound = "coins", _giftSound = "gift";
    bool _destroyWhenHidden = true;
    bool _shown = false;
    bool _clearRewardShown = false;
    std::vector<TweenPtr> _tweens;
    RoutineHandle _payAtEndOfFrame;
    static inline HardLevelsEndMenuController* _instance = nullptr;
};

}  // namespace lx
