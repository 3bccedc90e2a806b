#pragma once
#include <vector>

#include "platform/Tween.h"
#include "ui/UIBaseBox.h"

namespace lx {

class Button;
class CanvasGroup;
class Node;
class Text;

// The offer of a rewarded hard level (template "HardLevelOfferMenu"), after main-mode levels
// ending in 5: a video opens the offered level; No thanks moves the offer on and plays on.
class HardLevelsOfferMenuController : public UIBaseBox {
public:
    static HardLevelsOfferMenuController* Instance() { return _instance; }
    static void Register();  // the "HardLevelsOfferMenuController" component type

    void Show() override;
    void StartButtonTweens();
    void OnClick_PlayButton();
    void OnClick_NoThanksButton();
    void OnClick_HomeButton();
    void OnClick_SettingsMenuButton();
    void OnClick_Shop();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    Text* _bulbCounterText = nullptr;
    Text* _rewardedBulbText = nullptr;
    Node* _playHardLevelButtonTransform = nullptr;
    Node* _noThanksButtonTransform = nullptr;
    CanvasGroup* _noThanksGroup = nullptr;
    Button* _noThanksButton = nullptr;
    Button* _playButton = nullptr;
    std::vector<TweenPtr> _tweens;
    static inline HardLevelsOfferMenuController* _instance = nullptr;
};

}  // namespace lx
