#pragma once
#include <string>
#include <vector>

#include "platform/Event.h"
#include "platform/Routine.h"
#include "ui/UIBaseBox.h"

namespace lx {

class Image;
class Node;
class Text;

// The settings screen (template "SettingsMenu"): the sound, music and reminder switches, support
// mail, share, the follow buttons with their one-time gifts paid when the player comes back,
// the legal pages, other games and more bulbs. Keeps the base Show and prepares itself each
// time it becomes enabled.
class SettingsMenuController : public UIBaseBox {
public:
    static SettingsMenuController* Instance() { return _instance; }
    static void Register();  // the "SettingsMenuController" component type

    void OnClick_BackButton();
    void OnClick_SoundOnOffButtons();
    void OnClick_MusicOnOffButtons();
    void OnClick_NotificationsOnOffButtons();
    void OnClick_SupportButton();
    void OnClick_ShareButton();
    void OnClick_InstagramButton();
    void OnClick_FacebookButton();
    void OnClick_TwitterButton();
    void OnClick_PrivacyPolicy();
    void OnClick_TermsOfUse();
    void OnClick_OtherGames();
    void OnClick_GetMoreBulbsFromAdButton();
    void SendEmail();
    // Percent-escapes everything but the unreserved characters (letters, digits, - _ . ~).
    static std::string MyEscapeURL(const std::string& url);
    // The support mail link for an address.
    static std::string SupportMailUrl(const std::string& address);

    // The application was paused (true) or resumed (false).
    void OnApplicationPause(bool paused);

    void Awake() override;
    void OnEnable() override;
    void Update() override;
    void OnDestroy() override;

private:
    struct Switch {
        Image* on = nullptr;
        Image* off = nullptr;
    };
    void ShowSwitch(const Switch& s, bool on);
    void Toggle(const Switch& s, int (*get)(), void (*set)(int));
    Routine FollowStep();
    void PlayButtonClick();

    Switch _sound, _music, _notifications;
    std::vector<std::string> soundOnOffImages;  // 0 on lit, 1 on dim, 2 off lit, 3 off dim
    Text* supportText = nullptr;
    Text* shareText = nullptr;
    Text* instagramText = nullptr;
    Text* facebookText = nullptr;
    Text* twitterBublsText = nullptr;
    Text* _bulbCounterText = nullptr;
    Node* SettingsMenuPanelRectTransform = nullptr;
    Node* _supportBulbAndTextHolder = nullptr;
    Node* _shareBulbAndTextHolder = nullptr;
    Node* _instagramBulbAndTextHolder = nullptr;
    Node* _facebookBulbAndTextHolder = nullptr;
    Node* _twitterBulbAndTextHolder = nullptr;
    std::string buttonClickSound;
    std::string _addCoinsSound;

    bool _bSupportButtonPressed = false;
    bool _bShareButtonPressed = false;
    bool _bInstagramButtonPressed = false;
    bool _bFacebookButtonPressed = false;
    bool _bTwitterButtonPressed = false;
    bool _leftApp = false;
    Event<bool>::Id _pauseListener = 0;
    static inline SettingsMenuController* _instance = nullptr;
};

}  // namespace lx
