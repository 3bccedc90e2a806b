#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/Tween.h"
#include "screens/rewards/SpinWheelRules.h"
#include "ui/UIBaseBox.h"

namespace lx {

class Button;
class CanvasGroup;
class Node;
class Text;

// The prize wheel (template "SpinWheelMenu"): one rewarded video per spin, a weighted draw, a
// four-second turn and a prize popup. Reached from the level end every fourth Next and from the
// home screen; No thanks goes back where the player came from.
class SpinWheelController : public UIBaseBox {
public:
    static SpinWheelController* Instance() { return _instance; }
    static void Register();  // the "SpinWheelController" component type

    // The draw's random source, a value in [0, sum], for tests. Unset: the scripted draws of the
    // configuration, then the wheel's own stream seeded from --seed.
    static inline std::function<float(float sum)> randomSource;

    void OnClick_SpinButton();
    void ShowRewardedAd();
    void TurnWheel();
    int GetRandomWeight(const std::vector<float>& weights);
    void GiveReward(SpinWheelRewards reward);
    void RewardBulbs(int rewardBulbs);
    void ShowRewardPopup(SpinWheelRewards reward);
    void EnableDisableScreenButtons(bool interactableState);
    void OnClick_NoThanksButton();
    void OnClick_BackButton() { OnClick_NoThanksButton(); }
    void OnClick_HomeButton();
    void OnClick_SettingsButton();
    void OnClick_ShopButton();

    bool Turning() const { return _turnWheel; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void SetUp();

    std::vector<float> _sectorsAngles;
    std::vector<float> _weights;
    bool _turnWheel = false;
    float _podiumLightImageRotValue = -11.5f;

    Text* _bulbsCounterText = nullptr;
    Text* _rewardPopupText = nullptr;
    Node* _rewardPopupTransform = nullptr;
    Node* _rewardPopupBulbImage = nullptr;
    Node* _wheelImageTransform = nullptr;
    Node* _spinWheelButtonTransform = nullptr;
    Node* _noThanksButtonTransform = nullptr;
    CanvasGroup* _noThanksGroup = nullptr;
    Button* _noThanksButton = nullptr;
    std::vector<Button*> _spinWheelMenuButtons;
    Node* _podiumLightImage = nullptr;
    Node* _spinAdImageButton = nullptr;
    Node* _spinButtonGlow = nullptr;
    std::string _spinWheelSound = "wheel", _addCoinSound = "coins", _giftSound = "gift";

    std::vector<TweenPtr> _tweens;
    static inline SpinWheelController* _instance = nullptr;
};

}  // namespace lx
