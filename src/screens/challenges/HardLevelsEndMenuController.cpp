/*
 * Closes a won hard level: it records the win, pays for it and then plays the payment as an
 * animation. Show does the bookkeeping and puts the old balance on screen; OnEnable starts a
 * routine that opens the reward popup a frame later, and the popup's tween brings in the real
 * balance. A video can add a second reward through the same popup. The _shown, _clearRewardShown
 * and _destroyWhenHidden flags tell a first showing from a return and decide whether hiding
 * destroys the screen.
 */
#include "screens/challenges/HardLevelsEndMenuController.h"

#include "ads/AdManager.h"
#include "content/IDataReaders.h"
#include "flows/PlayServices.h"
#include "flows/RewardFlows.h"
#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/TweenShortcuts.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

namespace {
constexpr const char* kTemplate = "HardLevelsEndMenu";
// A value of 0, or no stored value, is one of the conditions for starting the first daily
// challenge below.
constexpr const char* kFirstDailyKey = "First_Daily_Challenge_Played";
}  // namespace

void HardLevelsEndMenuController::Register() {
    ComponentRegistry::Register("HardLevelsEndMenuController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<HardLevelsEndMenuController>();
    });
}

void HardLevelsEndMenuController::Awake() {
    // One end screen at a time: an older one kept by a visit to settings goes now.
    if (_instance && _instance != this) {
        // Taken off the manager's list before it is destroyed, so the list is not left with a dead
        // screen.
        if (auto* ui = UIManager::Instance()) ui->RemoveScreenFromGameScreens(_instance);
        _instance->GetNode()->Destroy();
    }
    _instance = this;
    Node* root = GetNode();
    const LayoutValues& values = Layout::Values(kTemplate);
    // The template may name its own sounds; the current member values serve as defaults.
    _addCoinSound = values.String("_addCoinSound", _addCoinSound);
    _giftSound = values.String("_giftSound", _giftSound);
    _levelNumberText = Bind<Text>(root, "_levelNumberText");
    _youWonBulbsText = Bind<Text>(root, "_youWonBulbsText");
    _getBulbsButtonText = Bind<Text>(root, "_getBulbsButtonText");
    _bulbCounterText = Bind<Text>(root, "_bulbCounterText");
    _hardLevelEndText = Bind<Text>(root, "_hardLevelEndText");
    _rewardPopupTransform = Bind<Node>(root, "_rewardPopupTransform");
    _rewardPopupText = Bind<Text>(root, "_rewardPopupText");
    _collectHardLevelRewardButton = Bind<Button>(root, "ClaimBulbsFromAdButton");
    auto on = [&](const char* name, void (HardLevelsEndMenuController::*fn)()) { return BindClick(root, name, this, fn); };
    on("ClaimBulbsFromAdButton", &HardLevelsEndMenuController::OnClick_ClaimBulbsFromAdButton);
    on("MoveToNextLevelButton", &HardLevelsEndMenuController::OnClick_MoveToNextLevelButton);
    on("HomeButton", &HardLevelsEndMenuController::OnClick_HomeButton);
    on("SettingsButton", &HardLevelsEndMenuController::OnClick_SettingsButton);
    on("ShopButton", &HardLevelsEndMenuController::OnClick_ShopButton);
}

void HardLevelsEndMenuController::OnDestroy() {
    // The replacement sets _instance in its Awake, and the old screen's later destruction must not
    // clear it.
    if (_instance == this) _instance = nullptr;
}

void HardLevelsEndMenuController::Show() {
    // Kept in a member because ResetHardLevelValues sets the global value to -1, while the end
    // text and the video's log event still need the level.
    _currentHardLevel = GlobalData::CurrentRewardedHardLevel();
    _bulbCounterText->SetText(GlobalData::BulbCounter());
    _levelNumberText->SetText("HARD LEVEL " + std::to_string(GlobalData::CurrentRewardedHardLevel()));
    _getBulbsButtonText->SetText("CLAIM +" + std::to_string(GlobalData::RewardedHardLevelAdBenefit));
    _youWonBulbsText->SetText("You won " + std::to_string(GlobalData::RewardedHardLevelClearReward));
    _hardLevelEndText->SetText(
        RewardFlows::UpperInvariant(RewardedHardLevelsData::Instance().GetRewardedHardLevelsEndText(_currentHardLevel)));
    // Stays off until the reward popup has shrunk again, which also holds back the Back key.
    _collectHardLevelRewardButton->SetInteractable(false);
    _rewardPopupTransform->SetActive(false);
    _rewardPopupTransform->localScale = {0, 0};
    {
        // The win, its registry, the count and the win's 75 bulbs land in one write: no crash can
        // record the win without paying it. The end of the first frame only shows the bulbs.
        PreferenceBatch batch;
        ResetHardLevelValues();
        GlobalData::SetGrandTotalOfLevelsPlayed(GlobalData::GrandTotalOfLevelsPlayed() + 1);  // a win is a completed level
        AdManager::CreditBulbs(GlobalData::RewardedHardLevelClearReward);
        GlobalData::Prefs().Save();
    }
    // The bulbs are already paid, so the reward is taken off for display alone. With 100 bulbs
    // before the win and a reward of 75, the stored balance is 175 and the text shows 100 until
    // the popup has grown.
    _bulbCounterText->SetText(std::to_string(GlobalData::ParseIntLenient(GlobalData::BulbCounter()) -
                                             GlobalData::RewardedHardLevelClearReward));
    // Both flags are set before the base Show, so that an OnEnable it causes sees a shown screen
    // whose reward is still to be presented.
    _shown = true;
    _clearRewardShown = false;
    UIBaseBox::Show();
}

// The order matters. The level is marked as cleared while its number is still current, and only
// then is the current level set to -1. The remaining list is updated before the next offer is
// chosen, so that choice works from the new list.
void HardLevelsEndMenuController::ResetHardLevelValues() {
    GlobalData::CurrentGameMode = GameModes::Lexorra;
    GlobalData::SetRewardedHardLevelCleared(GlobalData::CurrentRewardedHardLevel());
    GlobalData::ClearRewardedHardLevelHintUsed();
    GlobalData::SetCurrentRewardedHardLevel(-1);
    GlobalData::UpdateRemainingRewardedHardLevelsList();
    GlobalData::SetRewardedHardLevelToShow(GlobalData::GetNextRewardedHardLevelToShow());
}

void HardLevelsEndMenuController::OnEnable() {
    UIBaseBox::OnEnable();
    // Built active once before it is shown: that is no win to pay.
    if (!_shown) return;
    // Back from the settings or free-bulb screen the win is not shown again.
    _destroyWhenHidden = true;
    // The popup is not replayed; the full balance is shown, including anything gained on the other
    // screen.
    if (_clearRewardShown) {
        _bulbCounterText->SetText(GlobalData::BulbCounter());
        return;
    }
    // Set before the routine starts, so hiding and showing the screen within that frame does not
    // start a second one.
    _clearRewardShown = true;
    // The controller is passed as a parameter, not captured: a coroutine keeps its parameters in
    // its frame, while captures would die with the temporary lambda.
    _payAtEndOfFrame = RoutineRunner::Start(GetNode(), [](HardLevelsEndMenuController* self) -> Routine {
        co_await NextFrame();
        self->CollectHardLevelRewardButton();
    }(this));
}

void HardLevelsEndMenuController::CollectHardLevelRewardButton() { EnableRewardPopup(true); }

// Shared by both rewards and purely visual: the flag picks the amount shown, and no bulbs are
// credited here.
void HardLevelsEndMenuController::EnableRewardPopup(bool levelClearReward) {
    _rewardPopupText->SetText("+" + std::to_string(levelClearReward ? GlobalData::RewardedHardLevelClearReward
                                                                   : GlobalData::RewardedHardLevelAdBenefit));
    _rewardPopupTransform->SetActive(true);
    // Starts from zero each time, since an earlier popup may have left another scale.
    _rewardPopupTransform->localScale = {0, 0};
    SoundManager::Play(_giftSound);
    // The popup grows for 1.5 seconds, then the balance changes; it waits 1.05 seconds and shrinks
    // for 0.5, so the claim button comes on after about 3.05 seconds. Both tweens go into _tweens
    // because their callbacks use this object and OnDisable must be able to stop them.
    _tweens.push_back(DOScale(_rewardPopupTransform, 1.f, 1.5f)->SetEase(Ease::OutBack)->OnComplete([this] {
        SoundManager::Play(_addCoinSound);
        _bulbCounterText->SetText(GlobalData::BulbCounter());
        _tweens.push_back(DOScale(_rewardPopupTransform, 0.f, 0.5f)->SetDelay(1.05f)->OnComplete([this] {
            _collectHardLevelRewardButton->SetInteractable(true);
            _rewardPopupTransform->SetActive(false);
        }));
    }));
}

void HardLevelsEndMenuController::OnClick_ClaimBulbsFromAdButton() {
    SoundManager::PlayClick();
    PlayServices::Log("c_rewarded_endhardlevelclaim5x_Level" + std::to_string(_currentHardLevel));
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([this, life] {
        // The token is tested first, so GetNode is not reached on a destroyed controller. A screen
        // that is alive but hidden gets no popup.
        if (!life.expired() && GetNode()->ActiveInHierarchy()) EnableRewardPopup(false);
    });
    AdManager::ShowRewarded(GlobalData::RewardedHardLevelAdBenefit);
}

void HardLevelsEndMenuController::OnClick_MoveToNextLevelButton() {
    SoundManager::PlayClick();
    // Show has already counted this win, so a player with 5 completed levels before it arrives
    // here with 6. No daily challenge day may be stored yet.
    if (GlobalData::GrandTotalOfLevelsPlayed() == 6 && GlobalData::Prefs().GetInt(kFirstDailyKey, 0) == 0 &&
        !GlobalData::ParseDateTime(GlobalData::DC_LastChallengeDay())) {
        // Once a day is stored that can be parsed, the condition above no longer holds.
        GlobalData::SetDC_LastChallengeDay(GlobalData::DateTimeToText(WallClock::Now()));
        GlobalData::CurrentGameMode = GameModes::DailyChallengeSet;  // the first daily challenge
    }
    RewardFlows::PlayCurrentLevel();
}

void HardLevelsEndMenuController::OnClick_HomeButton() {
    SoundManager::PlayClick();
    // The board is rebuilt after the mode is set, so it is built for the main mode.
    GlobalData::CurrentGameMode = GameModes::Lexorra;
    RewardFlows::RebuildBoard();
    RewardFlows::Show(GameScreen::MainMenu);
}

void HardLevelsEndMenuController::OnClick_SettingsButton() {
    // Must come before the screen change, because OnDisable reads it to decide whether to keep
    // this screen.
    _destroyWhenHidden = false;
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::SettingsMenu);
}

void HardLevelsEndMenuController::OnClick_ShopButton() {
    _destroyWhenHidden = false;
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::ShopMenu);
}

void HardLevelsEndMenuController::Update() {
    // Back moves on to the next level, under the same condition on popups and ad requests as the
    // offer screens.
    if (Input::GetKeyDown(Key::Back) && UIManager::Instance() && !UIManager::Instance()->HasOpenPopup() &&
        _collectHardLevelRewardButton->Interactable() && !AdManager::RequestInProgress())
        OnClick_MoveToNextLevelButton();
}

void HardLevelsEndMenuController::OnDisable() {
    for (auto& t : _tweens)
        if (t) t->Kill();
    _tweens.clear();
    // A screen that was built but not yet shown is kept, and so is one left for settings or the
    // shop. Otherwise it leaves the manager's list and is then destroyed.
    if (!_shown || !_destroyWhenHidden) return;
    if (auto* ui = UIManager::Instance()) ui->RemoveScreenFromGameScreens(this);
    GetNode()->Destroy();
}

}  // namespace lx
