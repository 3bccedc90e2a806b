#pragma once
#include <string>

#include "platform/Event.h"
#include "platform/Routine.h"
#include "ui/UIBaseBox.h"

namespace lx {

class Node;
class Text;

// The free-bulb screen (template "ShopMenu"): bulbs for a video, a one-time gift for following
// each social account, and the video offer again on the way out. The follow gift is paid when the
// player comes back to the game after the link was opened.
class ShopMenuController : public UIBaseBox {
public:
    static ShopMenuController* Instance() { return _instance; }
    static void Register();  // the "ShopMenuController" component type

    void OnClick_RewardedAdButton();
    void ShowRewardedAd();
    void OnClick_TwitterButton();
    void OnClick_InstagramButton();
    void OnClick_FacebookButton();
    void OnClick_BackButton() { BackButtonPressed(); }
    void BackButtonPressed();
    void OnClick_MainMenuHomeButton();
    void OnClick_ShopButton();
    void OnClick_LeaderboardButton();

    // The background/foreground cycle of the follow gift.
    void OnApplicationPause(bool paused);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    enum class Network { Facebook, Instagram, Twitter };
    void SetUp();
    void RefreshBadges();
    Routine LinkSequence();
    Routine VideoBulbs();
    Routine SignInAndOpenLeaderboard();
    void PayFollowGift();

    bool _bTwitterButtonPressed = false, _bInstagramButtonPressed = false, _bFacebookButtonPressed = false;
    bool _leftApp = false;
    Text* _bulbsCounterText = nullptr;
    Text* _twitterBulbsText = nullptr;
    Text* _instagramBulbsText = nullptr;
    Text* _facebookBulbsText = nullptr;
    Node* _twitterBulbTextHolder = nullptr;
    Node* _instagramBulbTextHolder = nullptr;
    Node* _facebookBulbTextHolder = nullptr;
    Node* _rewardedAdPanel = nullptr;
    Node* _leaderboardLockedButtonImage = nullptr;
    Node* _shopMenuRectTransform = nullptr;
    Node* _bulbIconTemplate = nullptr;
    std::string _addCoinsSound = "coins";
    Event<bool>::Id _pauseListener = 0;
    RoutineHandle _link, _signIn;
    static inline ShopMenuController* _instance = nullptr;
};

}  // namespace lx
