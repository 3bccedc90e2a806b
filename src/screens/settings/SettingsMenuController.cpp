/*
 * Drives the settings screen: the sound, music and notification switches, support mail, sharing,
 * follow links and the ways to other screens. OnEnable fills the labels, switches and gift badges
 * from the saved state each time the screen opens. A share or follow press pays nothing by itself;
 * it raises a flag for that button and opens a link. OnApplicationPause later finds the flag when
 * the game resumes, pays the gift if it is unclaimed and hides its badge. _leftApp connects the
 * two sides, telling FollowStep whether a link took the player away.
 */
#include "screens/settings/SettingsMenuController.h"

#include <exception>

#include "platform/App.h"
#include "platform/Button.h"
#include "platform/Clipboard.h"
#include "platform/ComponentRegistry.h"
#include "platform/Config.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutError.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/UrlOpener.h"
#include "screens/settings/BuildInfo.h"
#include "services/AnalyticsManager.h"
#include "services/RemoteConfigController.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

namespace {

using G = GlobalData;
constexpr const char* kTemplate = "SettingsMenu";

void ShowPanel(GameScreen s) {
    // Without a UIManager the request is dropped quietly.
    if (auto* ui = UIManager::Instance()) ui->ShowUIPanel(s);
}

std::string SocialUrl(const char* key) {
    const nlohmann::json& urls = RemoteConfigController::SocialMediaUrls;
    // A missing table, a missing key or a value that is not a string all end as an empty string,
    // which OpenLink turns into a log line instead of opening anything.
    if (!urls.is_object() || !urls.contains(key) || !urls[key].is_string()) return "";
    return urls[key].get<std::string>();
}

void OpenLink(const std::string& url, const char* what) {
    if (url.empty()) {
        LogInfo() << "settings: no " << what << " link configured";
        return;
    }
    UrlOpener::Open(url);
}

}  // namespace

void SettingsMenuController::Register() {
    ComponentRegistry::Register("SettingsMenuController", [](const nlohmann::json& json) {
        LayoutProps props(json);
        // The component's own "type" entry must be marked as used, or RejectUnknown would refuse
        // it.
        props.MarkUsed("type");
        auto c = std::make_unique<SettingsMenuController>();
        props.RejectUnknown();
        return c;
    });
}

void SettingsMenuController::Awake() {
    // A newer copy of the screen takes over from an older one, whose node is destroyed.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    auto values = Layout::Values(kTemplate);
    soundOnOffImages = values.StringList("soundOnOffImages");
    // ShowSwitch picks sprites by fixed indexes 0 to 3, so a list of another length is refused
    // here, while the layout loads.
    if (soundOnOffImages.size() != 4) throw LayoutError(std::string(kTemplate) + ": soundOnOffImages needs four sprites");
    buttonClickSound = values.String("buttonClickSound");
    _addCoinsSound = values.String("_addCoinsSound");

    _sound = {Bind<Image>(root, "soundOnButtonImage"), Bind<Image>(root, "soundOffButtonImage")};
    _music = {Bind<Image>(root, "musicOnButtonImage"), Bind<Image>(root, "musicOffButtonImage")};
    _notifications = {Bind<Image>(root, "notificationOnButtonImage"), Bind<Image>(root, "notificationOffButtonImage")};
    supportText = Bind<Text>(root, "supportText");
    shareText = Bind<Text>(root, "shareText");
    instagramText = Bind<Text>(root, "instagramText");
    facebookText = Bind<Text>(root, "facebookText");
    twitterBublsText = Bind<Text>(root, "twitterBublsText");
    _bulbCounterText = Bind<Text>(root, "_bulbCounterText");
    SettingsMenuPanelRectTransform = Bind<Node>(root, "SettingsMenuPanelRectTransform");
    _supportBulbAndTextHolder = Bind<Node>(root, "_supportBulbAndTextHolder");
    _shareBulbAndTextHolder = Bind<Node>(root, "_shareBulbAndTextHolder");
    _instagramBulbAndTextHolder = Bind<Node>(root, "_instagramBulbAndTextHolder");
    _facebookBulbAndTextHolder = Bind<Node>(root, "_facebookBulbAndTextHolder");
    _twitterBulbAndTextHolder = Bind<Node>(root, "_twitterBulbAndTextHolder");

    // The listener copies fn and this, because it runs long after this helper and its arguments
    // are gone. The same node names serve twice for the switches: as an Image above and as a
    // Button here.
    auto on = [&](const std::string& name, void (SettingsMenuController::*fn)()) {
        Bind<Button>(root, name)->onClick.AddListener([this, fn] { (this->*fn)(); });
    };
    on("BackButton", &SettingsMenuController::OnClick_BackButton);
    // Both halves of a switch flip it.
    on("soundOnButtonImage", &SettingsMenuController::OnClick_SoundOnOffButtons);
    on("soundOffButtonImage", &SettingsMenuController::OnClick_SoundOnOffButtons);
    on("musicOnButtonImage", &SettingsMenuController::OnClick_MusicOnOffButtons);
    on("musicOffButtonImage", &SettingsMenuController::OnClick_MusicOnOffButtons);
    on("notificationOnButtonImage", &SettingsMenuController::OnClick_NotificationsOnOffButtons);
    on("notificationOffButtonImage", &SettingsMenuController::OnClick_NotificationsOnOffButtons);
    on("SupportButton", &SettingsMenuController::OnClick_SupportButton);
    on("ShareButton", &SettingsMenuController::OnClick_ShareButton);
    on("InstagramButton", &SettingsMenuController::OnClick_InstagramButton);
    on("FacebookButton", &SettingsMenuController::OnClick_FacebookButton);
    on("TwitterButton", &SettingsMenuController::OnClick_TwitterButton);
    on("PrivacyPolicy", &SettingsMenuController::OnClick_PrivacyPolicy);
    on("TermsOfUse", &SettingsMenuController::OnClick_TermsOfUse);
    on("OtherGames", &SettingsMenuController::OnClick_OtherGames);
    on("GetMoreBulbsFromAdButton", &SettingsMenuController::OnClick_GetMoreBulbsFromAdButton);

    // The label is optional: a layout without this node, or with no Text on it, simply shows no
    // version.
    if (Node* version = root->FindDeep("Version"))
        if (auto* t = version->GetComponent<Text>()) t->SetText(std::string("Version ") + GameVersion());

    // The id is kept because OnDestroy needs it to unsubscribe. The listener stays on while the
    // screen is hidden, which is why OnApplicationPause checks for visibility itself.
    _pauseListener = App::Instance().applicationPause.AddListener([this](bool paused) { OnApplicationPause(paused); });
}

void SettingsMenuController::OnDestroy() {
    // The listener holds a plain pointer to this object, so it must be gone before the object is.
    App::Instance().applicationPause.RemoveListener(_pauseListener);
    // When a newer copy has already registered itself, its pointer is left in place.
    if (_instance == this) _instance = nullptr;
}

void SettingsMenuController::OnEnable() {
    UIBaseBox::OnEnable();
    SettingsMenuPanelRectTransform->StretchToParent();  // the panel fills the screen
    std::string gift = std::to_string(G::SupportBulbBenefit);
    supportText->SetText(gift);
    shareText->SetText(std::to_string(G::ShareBulbBenefit));
    instagramText->SetText(std::to_string(G::InstagramBulbBenefit));
    facebookText->SetText(std::to_string(G::FacebookBulbBenefit));
    twitterBublsText->SetText(std::to_string(G::TwitterBulbBenefit));
    // Read again at each opening, since bulbs can be earned or spent on other screens in between.
    _bulbCounterText->SetText(G::BulbCounter());
    ShowSwitch(_sound, G::SoundOnOff() == 1);
    ShowSwitch(_music, G::musicOnOff() == 1);
    ShowSwitch(_notifications, G::notificationsOnOff() == 1);
    _supportBulbAndTextHolder->SetActive(false);  // writing to support carries no gift
    // A claimed gift loses its badge. For these three an unclaimed badge keeps the state it had,
    // while the Twitter branch below sets its badge either way.
    if (G::ShareBenefitClaimed()) _shareBulbAndTextHolder->SetActive(false);
    if (G::InstagramBenefitClaimed()) _instagramBulbAndTextHolder->SetActive(false);
    if (G::FacebookBenefitClaimed()) _facebookBulbAndTextHolder->SetActive(false);
    if (G::TwitterBenefitClaimed()) {
        _twitterBulbAndTextHolder->SetActive(false);
    } else {
        _twitterBulbAndTextHolder->SetActive(true);
        // Replaces the plain number written above with one that has a plus sign.
        twitterBublsText->SetText("+" + std::to_string(G::TwitterBulbBenefit));
    }
}

void SettingsMenuController::PlayButtonClick() {
    // An empty sound name in the layout means silent buttons.
    if (!buttonClickSound.empty()) SoundManager::Play(buttonClickSound);
}

// ---------------------------------------------------------------------------------------------
// Switches

void SettingsMenuController::ShowSwitch(const Switch& s, bool on) {
    // Sprites 0 and 1 belong to the "on" half, 2 and 3 to the "off" half. A switch that is on
    // shows 0 and 3; one that is off shows 1 and 2.
    s.on->SetSprite(soundOnOffImages[on ? 0 : 1]);
    s.off->SetSprite(soundOnOffImages[on ? 3 : 2]);
}

// One body serves all three switches: the caller passes the images together with the getter and
// setter of its setting.
void SettingsMenuController::Toggle(const Switch& s, int (*get)(), void (*set)(int)) {
    PlayButtonClick();
    // Only 1 counts as on, as in OnEnable. Any other stored value is treated as off, so the first
    // tap turns it into 1.
    bool wasOn = get() == 1;
    ShowSwitch(s, !wasOn);
    set(wasOn ? 0 : 1);  // the sound and music setters also tell the sound manager
    // Saved with each tap, so the choice does not depend on a later save.
    G::Prefs().Save();
}

void SettingsMenuController::OnClick_SoundOnOffButtons() { Toggle(_sound, &G::SoundOnOff, &G::SetSoundOnOff); }
void SettingsMenuController::OnClick_MusicOnOffButtons() { Toggle(_music, &G::musicOnOff, &G::SetmusicOnOff); }
void SettingsMenuController::OnClick_NotificationsOnOffButtons() {
    Toggle(_notifications, &G::notificationsOnOff, &G::SetnotificationsOnOff);
}

// ---------------------------------------------------------------------------------------------
// Support and share

std::string SettingsMenuController::MyEscapeURL(const std::string& url) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The bytes must be unsigned: isalnum is undefined for negative values other than EOF, and a
    // negative c >> 4 would index before the start of hex.
    for (unsigned char c : url) {
        bool unreserved = std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~';
        if (unreserved) {
            out += char(c);
        } else {
            out += '%';
            // High four bits first, then the low four: '/' is 0x2F and becomes %2F, a space is
            // 0x20 and becomes %20. A UTF-8 character of several bytes is escaped byte by byte.
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

std::string SettingsMenuController::SupportMailUrl(const std::string& address) {
    // Only the subject and body are escaped, so the subject begins FEEDBACK%2FSUGGESTION%20for.
    // The address goes in unchanged and must already be valid in a mailto link.
    return "mailto:" + address + "?subject=" + MyEscapeURL("FEEDBACK/SUGGESTION for Lexorra") +
           "&body=" + MyEscapeURL("Please enter your message here");
}

void SettingsMenuController::SendEmail() {
    std::string address = Config::GetString("support.address");
    // With no address set, the button makes its sound and leaves a log line, and no mail window
    // opens.
    if (address.empty()) {
        LogInfo() << "settings: no support address configured";
        return;
    }
    UrlOpener::Open(SupportMailUrl(address));
}

void SettingsMenuController::OnClick_SupportButton() {
    PlayButtonClick();
    _bSupportButtonPressed = true;
    _leftApp = false;
    SendEmail();
}

void SettingsMenuController::OnClick_ShareButton() {
    PlayButtonClick();
    _leftApp = false;
    _bShareButtonPressed = true;
    // The desktop has no share sheet: the store page opens and its link goes to the clipboard,
    // ready to paste wherever the player shares it.
    std::string store = Config::GetString("links.store");
    bool shared = false;
    if (!store.empty()) {
        // The clipboard result only affects the log line below; the store page opens whether or
        // not the copy worked.
        shared = Clipboard::SetText("Check this game out! " + store);
        OpenLink(store, "store");
    }
    LogInfo() << "Share result: " << (shared ? "copied" : "nothing to share") << ", selected app: clipboard";
    LogError() << "share clicked...";
}

// ---------------------------------------------------------------------------------------------
// Follow buttons

void SettingsMenuController::OnClick_FacebookButton() {
    PlayButtonClick();
    // While an earlier press is still waiting for the player's return, another tap only makes the
    // sound. OnApplicationPause lowers the flag, and the button works again.
    if (_bFacebookButtonPressed) return;
    _bFacebookButtonPressed = true;
    // Cleared before the routine starts, so that FollowStep notices only departures that happen
    // after this press.
    _leftApp = false;
    RoutineRunner::Start(GetNode(), FollowStep());
}

void SettingsMenuController::OnClick_InstagramButton() {
    PlayButtonClick();
    _bInstagramButtonPressed = true;
    _leftApp = false;
    RoutineRunner::Start(GetNode(), FollowStep());
}

void SettingsMenuController::OnClick_TwitterButton() {
    PlayButtonClick();
    // The same guard as for Facebook: one press at a time waits for its return.
    if (_bTwitterButtonPressed) return;
    _bTwitterButtonPressed = true;
    _leftApp = false;
    RoutineRunner::Start(GetNode(), FollowStep());
}

// Opens each pressed network's page in the order Facebook, Instagram, Twitter; a player still
// here a second later (the link did not take them away) gets it opened once more.
Routine SettingsMenuController::FollowStep() {
    // The table points at the flags instead of copying them. The routine sleeps between entries,
    // and each flag is read when its turn comes, so one raised or lowered in the meantime counts
    // with its new value.
    struct Net { bool* pressed; const char* key; };
    const Net nets[] = {{&_bFacebookButtonPressed, "facebook_web_url"},
                        {&_bInstagramButtonPressed, "instagram_web_url"},
                        {&_bTwitterButtonPressed, "twitter_web_url"}};
    for (const Net& net : nets) {
        // A network whose earlier press is still waiting is opened too. With Facebook's flag still
        // raised, a Twitter tap opens the Facebook page first and Twitter's a second later.
        if (!*net.pressed) continue;
        std::string url = SocialUrl(net.key);
        OpenLink(url, net.key);
        // Gives the system a second to switch to the browser. OnApplicationPause sets _leftApp
        // during that time if the game lost the foreground, and the second attempt is then
        // skipped.
        co_await Wait(1);
        if (!_leftApp) OpenLink(url, net.key);
    }
}

void SettingsMenuController::OnApplicationPause(bool paused) {
    // Set before the early return, so that going to the background counts as leaving even though
    // nothing is paid at that point.
    _leftApp = true;
    // Gifts are paid only on the way back and only while this screen is showing. Otherwise the
    // flags stay raised and wait for a later return.
    if (paused || !GetNode()->ActiveInHierarchy()) return;
    struct Gift { bool* pressed; int (*claimed)(); void (*setClaimed)(int); int amount; Node* badge; };
    // The order matters when several flags are raised, because the first one found takes this
    // return: Facebook, Instagram, share, then Twitter.
    const Gift gifts[] = {
        {&_bFacebookButtonPressed, &G::FacebookBenefitClaimed, &G::SetFacebookBenefitClaimed, G::FacebookBulbBenefit,
         _facebookBulbAndTextHolder},
        {&_bInstagramButtonPressed, &G::InstagramBenefitClaimed, &G::SetInstagramBenefitClaimed,
         G::InstagramBulbBenefit, _instagramBulbAndTextHolder},
        {&_bShareButtonPressed, &G::ShareBenefitClaimed, &G::SetShareBenefitClaimed, G::ShareBulbBenefit,
         _shareBulbAndTextHolder},
        {&_bTwitterButtonPressed, &G::TwitterBenefitClaimed, &G::SetTwitterBenefitClaimed, G::TwitterBulbBenefit,
         _twitterBulbAndTextHolder},
    };
    for (const Gift& g : gifts) {
        if (!*g.pressed) continue;
        *g.pressed = false;
        // The flag has been lowered by now even if the gift was claimed before, so a repeated
        // press pays nothing yet still uses up this return. With a claimed Facebook and an
        // unclaimed share both waiting, the share gift comes at the next return.
        if (!g.claimed()) {
            {
                // The gift and its claimed mark reach the disk together or not at all.
                PreferenceBatch batch(G::Prefs());
                // The counter is stored as text, so it is parsed, raised and written back as text:
                // "120" with an amount of 30 becomes "150".
                G::SetBulbCounter(std::to_string(G::ParseIntLenient(G::BulbCounter()) + g.amount));
                g.setClaimed(1);
                G::Prefs().Save();
            }
            g.badge->SetActive(false);
            if (!_addCoinsSound.empty()) SoundManager::Play(_addCoinsSound);
        }
        break;  // at most one gift per return
    }
    // Refreshed on each return to the visible screen, with or without a gift.
    _bulbCounterText->SetText(G::BulbCounter());
}

// ---------------------------------------------------------------------------------------------
// Links and screens

void SettingsMenuController::OnClick_PrivacyPolicy() {
    SoundManager::PlayClick();
    // A link missing from the configuration leaves only a log line, as with the social pages.
    OpenLink(Config::GetString("links.privacyPolicy"), "privacy policy");
}

void SettingsMenuController::OnClick_TermsOfUse() {
    SoundManager::PlayClick();
    OpenLink(Config::GetString("links.termsOfService"), "terms of use");
}

void SettingsMenuController::OnClick_OtherGames() {
    PlayButtonClick();
    ShowPanel(GameScreen::OtherGamesMenu);
}

void SettingsMenuController::OnClick_GetMoreBulbsFromAdButton() {
    SoundManager::PlayClick();
    // Logging the event must not stand between the player and the shop, so a failure is written to
    // the log and the panel opens anyway.
    try {
        AnalyticsManager::LogEvent("c_rewarded_shop");
    } catch (const std::exception& e) {
        LogError() << "settings: analytics failed: " << e.what();
    }
    ShowPanel(GameScreen::ShopMenu);
}

void SettingsMenuController::OnClick_BackButton() {
    SoundManager::PlayClick();
    Back();
}

void SettingsMenuController::Update() {
    // Only the current box reacts to the Back key, so a settings screen lying under another one
    // does not close along with it.
    if (UIBaseBox::CurrentBox() != this || !Input::GetKeyDown(Key::Back)) return;
    // An open popup has priority over the key; the settings screen stays where it is.
    if (auto* ui = UIManager::Instance(); ui && ui->HasOpenPopup()) return;
    OnClick_BackButton();
}

}  // namespace lx
