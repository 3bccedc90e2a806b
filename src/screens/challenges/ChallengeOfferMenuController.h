#pragma once
#include <string>
#include <vector>

#include "platform/Tween.h"
#include "ui/UIBaseBox.h"

namespace lx {

class Button;
class CanvasGroup;
class Image;
class Node;
class Text;

// The offer of the next themed challenge set (template "ChallengeOfferMenu"): a video accepts it
// (or continues the accepted one); No thanks moves the offer on to the next set.
class ChallengeOfferMenuController : public UIBaseBox {
public:
    static ChallengeOfferMenuController* Instance() { return _instance; }
    static void Register();  // the "ChallengeOfferMenuController" component type

    void Show() override;
    static std::string GetChallengeLevelName(int challengeSet);
    void StartButtonTweens();
    void OnClick_PlayButton();
    void OnClick_ContinueChallengeButton();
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
    Text* _levelNumberText = nullptr;
    Text* _bulbsCounterText = nullptr;
    Image* _challengeOfferImage = nullptr;
    std::vector<std::string> _challengeOfferSprites;
    Node* _playChallengeButton = nullptr;
    Node* _continueChallengeButton = nullptr;
    Node* _noThanksButtonTransform = nullptr;
    CanvasGroup* _noThanksGroup = nullptr;
    Button* _noThanksButton = nullptr;
    std::vector<TweenPtr> _tweens;
    static inline ChallengeOfferMenuController* _instance = nullptr;
};

}  // namespace lx
