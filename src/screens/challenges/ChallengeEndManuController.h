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

// The end screen of a challenge set played through the offer (template "ChallengeEndMenu"),
// created on demand and destroyed when left (unless the player only looks at the settings or
// free-bulb screen). Showing it records the set as cleared and pays its 250 bulbs in the same
// write; Collect shows them arriving.
class ChallengeEndManuController : public UIBaseBox {
public:
    static ChallengeEndManuController* Instance() { return _instance; }
    static void Register();  // the "ChallengeEndManuController" component type

    void Show() override;
    void ResetChallengeValues();
    void OnClick_CollectChallengeRewardButton();
    void OnClick_HomeButton();
    void OnClick_SettingsButton();
    void OnClick_ShopButton();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    Text* _challengeEndLevelText = nullptr;
    Text* _bulbCounterText = nullptr;
    Text* _challengelEndText = nullptr;
    Button* _collectChallengeRewardButton = nullptr;
    Node* _rewardPopupTransform = nullptr;
    std::string _addCoinSound = "coins";
    bool _destroyWhenHidden = true;
    void ShowBalance();
    bool _shown = false;
    int _uncollected = 0;  // paid with the set's record, shown when the reward popup has grown
    std::vector<TweenPtr> _tweens;
    static inline ChallengeEndManuController* _instance = nullptr;
};

}  // namespace lx
