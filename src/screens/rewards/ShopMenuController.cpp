/*
 * Runs the shop screen, where bulbs come from a rewarded video, from opening a social link, or
 * from a video offered on the way out. The video paths ask AdManager for the reward and refresh
 * the counter when its event arrives. A follow gift waits as a pending flag until the app returns
 * from a pause, and is then credited and marked as claimed. Badges, lock picture and counter are
 * set from GlobalData whenever the screen is enabled. Awake has to bind the nodes first, and the
 * pause listener it adds lives until OnDestroy.
 */
#include "screens/rewards/ShopMenuController.h"

#include "ads/AdManager.h"
#include "flows/BulbFlight.h"
#include "flows/PlayServices.h"
#include "flows/RewardFlows.h"
#include "online/BackendConnectionController.h"
#include "platform/App.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/UrlOpener.h"
#include "state/GlobalData.h"
#include "ui/GeneralPopupController.h"
#include "ui/LoadingScreenController.h"
#include "ui/ShowHintDialog.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"
#include "ui/WatchAdPopupController.h"

namespace lx {

namespace {
constexpr const char* kTemplate = "ShopMenu";

std::string Link(const char* name) { return Layout::Values(kTemplate).String(name, ""); }

bool LeaderboardUnlocked() {
    return GlobalData::UnlockAllChallenges() || GlobalData::GrandTotalOfLevelsPlayed() >= GlobalData::LeaderboardUnlockLevel ||
           GlobalData::LeaderboardTutorialCompleted();
}
}  // namespace

void ShopMenuController::Register() {
    ComponentRegistry::Register("ShopMenuController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<ShopMenuController>();
    });
}

void ShopMenuController::Awake() {
    // Only one shop is kept: a newer one destroys the older node and takes over the pointer.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    _addCoinsSound = Layout::Values(kTemplate).String("_addCoinsSound", _addCoinsSound);
    _bulbsCounterText = Bind<Text>(root, "_bulbsCounterText");
    _twitterBulbsText = Bind<Text>(root, "_twitterBulbsText");
    _instagramBulbsText = Bind<Text>(root, "_instagramBulbsText");
    _facebookBulbsText = Bind<Text>(root, "_facebookBulbsText");
    _twitterBulbTextHolder = Bind<Node>(root, "_twitterBulbTextHolder");
    _instagramBulbTextHolder = Bind<Node>(root, "_instagramBulbTextHolder");
    _facebookBulbTextHolder = Bind<Node>(root, "_facebookBulbTextHolder");
    _rewardedAdPanel = Bind<Node>(root, "_rewardedAdPanel");
    _leaderboardLockedButtonImage = Bind<Node>(root, "_leaderboardLockedButtonImage");
    _shopMenuRectTransform = Bind<Node>(root, "_shopMenuRectTransform");
    _bulbIconTemplate = Bind<Node>(root, "_bulbIconTemplate");
    // The icon is just the pattern for the flying bulbs, so it is hidden itself.
    _bulbIconTemplate->SetActive(false);
    auto on = [&](const char* name, void (ShopMenuController::*fn)()) { return BindClick(root, name, this, fn); };
    on("RewardedAdButton", &ShopMenuController::OnClick_RewardedAdButton);
    on("TwitterButton", &ShopMenuController::OnClick_TwitterButton);
    on("InstagramButton", &ShopMenuController::OnClick_InstagramButton);
    on("FacebookButton", &ShopMenuController::OnClick_FacebookButton);
    on("BackButton", &ShopMenuController::OnClick_BackButton);
    on("MainMenuHomeButton", &ShopMenuController::OnClick_MainMenuHomeButton);
    on("ShopButton", &ShopMenuController::OnClick_ShopButton);
    on("LeaderboardButton", &ShopMenuController::OnClick_LeaderboardButton);
    // The handle is kept because the listener captures this screen and has to be removed by
    // OnDestroy.
    _pauseListener = App::Instance().applicationPause.AddListener([this](bool paused) { OnApplicationPause(paused); });
}

void ShopMenuController::OnDestroy() {
    // Without this, a pause after the screen is gone would call into a destroyed object.
    App::Instance().applicationPause.RemoveListener(_pauseListener);
    if (_instance == this) _instance = nullptr;
}

void ShopMenuController::OnEnable() {
    UIBaseBox::OnEnable();
    // Repeated on each enable, since the balance and the claimed marks may have changed while
    // another screen was in front.
    SetUp();
}

void ShopMenuController::SetUp() {
    _leaderboardLockedButtonImage->SetActive(!LeaderboardUnlocked());
    _shopMenuRectTransform->anchoredPosition.y = 0;  // the panel's bottom offset
    _bulbsCounterText->SetText(GlobalData::BulbCounter());
    RefreshBadges();
}

void ShopMenuController::RefreshBadges() {
    // The claimed mark is an int used as a flag: any value but 0 hides the holder and leaves its
    // text alone, while 0 shows it, a benefit of 20 reading "+20".
    auto badge = [](Node* holder, Text* text, int claimed, int benefit) {
        holder->SetActive(!claimed);
        if (!claimed) text->SetText("+" + std::to_string(benefit));
    };
    badge(_twitterBulbTextHolder, _twitterBulbsText, GlobalData::TwitterBenefitClaimed(), GlobalData::TwitterBulbBenefit);
    badge(_instagramBulbTextHolder, _instagramBulbsText, GlobalData::InstagramBenefitClaimed(), GlobalData::InstagramBulbBenefit);
    badge(_facebookBulbTextHolder, _facebookBulbsText, GlobalData::FacebookBenefitClaimed(), GlobalData::FacebookBulbBenefit);
}

// ---- video ------------------------------------------------------------------------------------

void ShopMenuController::OnClick_RewardedAdButton() {
    SoundManager::PlayClick();
    PlayServices::Log("c_rewarded_shop");
    ShowRewardedAd();
}

// Asks for the video and waits for the reward event. The token is tested before any member is
// used, as the event can come after the screen was destroyed.
void ShopMenuController::ShowRewardedAd() {
    AdManager::ShowRewarded(GlobalData::MainGameAdSeenBulbBenefit);
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([this, life] {
        if (life.expired()) return;
        // The flight needs an active screen; a hidden one just gets the new balance written into
        // its counter.
        if (GetNode()->ActiveInHierarchy()) RoutineRunner::Start(GetNode(), VideoBulbs());
        else _bulbsCounterText->SetText(GlobalData::BulbCounter());
    });
}

// Only shows the bulbs on their way to the counter. The amount repeats the one passed to
// ShowRewarded, so the two have to stay the same constant.
Routine ShopMenuController::VideoBulbs() {
    BulbFlight flight;
    flight.parent = GetNode();
    flight.iconTemplate = _bulbIconTemplate;
    flight.counter = _bulbsCounterText;
    flight.start = _rewardedAdPanel->WorldPosition();
    flight.amount = GlobalData::MainGameAdSeenBulbBenefit;
    flight.scatter = [] { return BulbFlight::InsideCircle(150); };
    // A local copy, so the spawn callback owns its string and does not reach back into the screen.
    std::string sound = _addCoinsSound;
    flight.onSpawn = [sound] { SoundManager::Play(sound); };
    co_await BulbFlight::Run(flight);
}

// ---- follow gifts -----------------------------------------------------------------------------

void ShopMenuController::OnClick_TwitterButton() {
    SoundManager::PlayClick();
    if (_bTwitterButtonPressed) return;  // once until the player comes back
    // One flag with two uses: it blocks further taps, and it marks a gift to be looked at on
    // return. PayFollowGift clears it.
    _bTwitterButtonPressed = true;
    // Cleared before the new sequence starts, or a pause from an earlier trip would pass for this
    // one and keep the web page from opening.
    _leftApp = false;
    // Stops the former link's sequence, whose one-second check could otherwise open its web page
    // on top of this one.
    _link.Stop();
    _link = RoutineRunner::Start(GetNode(), LinkSequence());
}

void ShopMenuController::OnClick_InstagramButton() {
    SoundManager::PlayClick();
    _bInstagramButtonPressed = true;
    _leftApp = false;
    _link.Stop();
    _link = RoutineRunner::Start(GetNode(), LinkSequence());
}

void ShopMenuController::OnClick_FacebookButton() {
    SoundManager::PlayClick();
    if (_bFacebookButtonPressed) return;
    _bFacebookButtonPressed = true;
    _leftApp = false;
    _link.Stop();
    _link = RoutineRunner::Start(GetNode(), LinkSequence());
}

// The app link opens the network's own app; when the game is still in front a second later, the
// app is not there and the web page opens instead.
Routine ShopMenuController::LinkSequence() {
    const char *app = nullptr, *web = nullptr;
    // The flags are tested in the same order as the entries of PayFollowGift, so with more than
    // one pending, the link opened and the gift handled on return belong to the same network.
    if (_bFacebookButtonPressed) app = "_facebookAppLink", web = "_facebookWebLink";
    else if (_bInstagramButtonPressed) app = "_instagramAppLink", web = "_instagramWebLink";
    else if (_bTwitterButtonPressed) app = "_twitterAppLink", web = "_twitterWebLink";
    if (!app) co_return;
    UrlOpener::Open(Link(app));
    // The pause event has to arrive within this second. If the app link takes the player away
    // after 0.4 s, _leftApp is set and the web link is skipped.
    co_await Wait(1.0);
    if (!_leftApp) UrlOpener::Open(Link(web));
}

// Called with true when the game goes to the back and with false when it returns. Leaving only
// sets the mark that LinkSequence reads; paying belongs to the return.
void ShopMenuController::OnApplicationPause(bool paused) {
    if (paused) {
        _leftApp = true;
        return;
    }
    // A hidden shop pays nothing and keeps its pending flag for a later return.
    if (GetNode()->ActiveInHierarchy()) PayFollowGift();
}

// Settles the first pending network. Each table row pairs a button's flag with the getter, setter,
// amount and badge of the same network, so one loop serves all three and a row must not mix them.
void ShopMenuController::PayFollowGift() {
    struct Entry { bool* pending; int (*claimed)(); void (*setClaimed)(int); int benefit; Node* badge; };
    const Entry entries[] = {
        {&_bFacebookButtonPressed, &GlobalData::FacebookBenefitClaimed, &GlobalData::SetFacebookBenefitClaimed,
         GlobalData::FacebookBulbBenefit, _facebookBulbTextHolder},
        {&_bInstagramButtonPressed, &GlobalData::InstagramBenefitClaimed, &GlobalData::SetInstagramBenefitClaimed,
         GlobalData::InstagramBulbBenefit, _instagramBulbTextHolder},
        {&_bTwitterButtonPressed, &GlobalData::TwitterBenefitClaimed, &GlobalData::SetTwitterBenefitClaimed,
         GlobalData::TwitterBulbBenefit, _twitterBulbTextHolder},
    };
    for (const Entry& e : entries) {
        if (!*e.pending) continue;
        *e.pending = false;
        // A gift claimed before is not paid again, but its flag is already cleared, so its button
        // works once more. It still uses up this return, because the break below follows either
        // way.
        if (!e.claimed()) {
            PreferenceBatch batch;  // the gift and its claimed mark land in one write
            AdManager::CreditBulbs(e.benefit);
            e.setClaimed(1);
            GlobalData::Prefs().Save();
            e.badge->SetActive(false);
            SoundManager::Play(_addCoinsSound);
        }
        break;  // one gift per return
    }
    // Written on any return to the visible shop, even when no gift was pending.
    _bulbsCounterText->SetText(GlobalData::BulbCounter());
}

// ---- leaving and the other buttons ------------------------------------------------------------

void ShopMenuController::BackButtonPressed() {
    SoundManager::PlayClick();
    UIManager* ui = UIManager::Instance();
    if (!ui || !ui->InstantiateUIObject(GameScreen::WatchAdPopup, false)) {
        Back();
        return;
    }
    auto* popup = WatchAdPopupController::Instance();
    if (!popup) {
        Back();
        return;
    }
    std::weak_ptr<void> life = GetNode()->LifeToken();
    // Both actions are set before Show, so the popup's buttons have their answers from the first
    // frame. Watching leaves the shop only when the reward event arrives.
    popup->onWatchAdAction = [this, life] {
        AdManager::ShowRewarded(GlobalData::MainGameAdSeenBulbBenefit);
        AdManager::RewardAdUpdate.Subscribe([this, life] {
            if (life.expired()) return;
            _bulbsCounterText->SetText(GlobalData::BulbCounter());
            SoundManager::Play(_addCoinsSound);
            UIBaseBox* prev = prevBox();
            // Checked before Back, while the previous box is still the one behind this screen. A
            // level end waiting there is prepared again before it comes to the front.
            if (prev && prev->GetNode()->Name() == GameScreenInstanceName(GameScreen::LevelEnd))
                PlayServices::InitLevelEnd(false);
            Back();
        });
    };
    // Declining leaves at once, with no bulbs and no change to the counter.
    popup->onCancelAdAction = [this, life] {
        if (!life.expired()) Back();
    };
    popup->Show();
}

void ShopMenuController::OnClick_MainMenuHomeButton() {
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::MainMenu);
}

// The player is already in the shop, so the button only clicks.
void ShopMenuController::OnClick_ShopButton() { SoundManager::PlayClick(); }

// Three ways on: too few levels played gives a hint with the progress so far, no user name goes
// straight to the leaderboard screen, and a known name signs in first.
void ShopMenuController::OnClick_LeaderboardButton() {
    SoundManager::PlayClick();
    UIManager* ui = UIManager::Instance();
    if (!GlobalData::UnlockAllChallenges() && GlobalData::GrandTotalOfLevelsPlayed() < GlobalData::LeaderboardUnlockLevel) {
        if (ui) ui->InstantiateUIObject(GameScreen::Hint, false);
        if (auto* dialog = ShowHintDialog::Instance())
            dialog->Show("You must complete " + std::to_string(GlobalData::LeaderboardUnlockLevel) +
                         " levels to unlock Leaderboard!\nLevels completed: " +
                         std::to_string(GlobalData::GrandTotalOfLevelsPlayed()));
        return;
    }
    if (GlobalData::Username().empty()) {
        RewardFlows::Show(GameScreen::LeaderboardMenu);
        return;
    }
    // A second tap replaces the sign-in under way, so two of them cannot both open the leaderboard
    // or a popup.
    _signIn.Stop();
    _signIn = RoutineRunner::Start(GetNode(), SignInAndOpenLeaderboard());
}

// Covers the screen with the loading box during the sign-in, then opens the leaderboard or an
// error popup. Both outcomes clear the loading box, which would otherwise stay in front.
Routine ShopMenuController::SignInAndOpenLeaderboard() {
    UIManager* ui = UIManager::Instance();
    if (ui) ui->InstantiateUIObject(GameScreen::LoadingScreen, false);
    if (auto* loading = LoadingScreenController::Instance()) loading->Show();
    auto task = BackendConnectionController::Instance()->Init(GlobalData::Username());
    // Waits without blocking the game. The result is read only after the task reports completion.
    co_await Until([task] { return task.IsCompleted(); });
    const bool signedIn = task.Result() == gdbStatusCode::Success;
    if (signedIn) {
        // Looked up again rather than kept from before the wait, since the box may be gone by now.
        if (auto* loading = LoadingScreenController::Instance()) loading->Clear();
        RewardFlows::Show(GameScreen::LeaderboardMenu);
        co_return;
    }
    // The popup is put up before the loading box is cleared, so the shop is not left open to taps
    // between the two.
    if (ui) ui->InstantiateUIObject(GameScreen::GeneralPopup, false);
    if (auto* popup = GeneralPopupController::Instance())
        popup->Show("We are unable to process your request at this moment, please try again later!", "OK", true);
    if (auto* loading = LoadingScreenController::Instance()) loading->Clear();
}

void ShopMenuController::Update() {
    // The back key, unless a popup (the video offer) has it.
    if (Input::GetKeyDown(Key::Back) && UIManager::Instance() && !UIManager::Instance()->HasOpenPopup())
        BackButtonPressed();
}

}  // namespace lx
