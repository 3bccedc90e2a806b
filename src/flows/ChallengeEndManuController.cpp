/*
 * Runs the screen that closes a finished themed set. Show takes the set's name and text, then
 * resets the set's saved state, so the name has to be read first. Collect and Home both go through
 * PayOnce and then leave, Collect to the next main level after an animation, Home to the menu.
 * Once hidden, the screen removes itself, unless settings or the shop was opened from it.
 */
#include "flows/ChallengeEndManuController.h"

#include "ads/AdManager.h"
#include "content/ChallengeEndData.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/TweenShortcuts.h"
#include "rewards/RewardFlows.h"
#include "shell/SoundManager.h"
#include "shell/UIManager.h"
#include "state/GameModes.h"
#include "state/GlobalData.h"

namespace lx {

void ChallengeEndManuController::Register() {
    ComponentRegistry::Register("ChallengeEndManuController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<ChallengeEndManuController>();
    });
}

void ChallengeEndManuController::Awake() {
    // A second copy replaces the first. The older one is taken off the UI manager's list before
    // its node is destroyed, so the list is not left pointing at it.
    if (_instance && _instance != this) {
        if (auto* ui = UIManager::Instance()) ui->RemoveScreenFromGameScreens(_instance);
        _instance->GetNode()->Destroy();
    }
    _instance = this;
    Node* root = GetNode();
    _addCoinSound = Layout::Values("ChallengeEndMenu").String("_addCoinSound", _addCoinSound);
    _challengeEndLevelText = Bind<Text>(root, "_challengeEndLevelText");
    _bulbCounterText = Bind<Text>(root, "_bulbCounterText");
    _challengelEndText = Bind<Text>(root, "_challengelEndText");
    _collectChallengeRewardButton = Bind<Button>(root, "CollectChallengeRewardButton");
    _rewardPopupTransform = Bind<Node>(root, "_rewardPopupTransform");
    auto on = [&](const char* name, void (ChallengeEndManuController::*fn)()) {
        Bind<Button>(root, name)->onClick.AddListener([this, fn] { (this->*fn)(); });
    };
    on("CollectChallengeRewardButton", &ChallengeEndManuController::OnClick_CollectChallengeRewardButton);
    on("HomeButton", &ChallengeEndManuController::OnClick_HomeButton);
    on("SettingsButton", &ChallengeEndManuController::OnClick_SettingsButton);
    on("ShopButton", &ChallengeEndManuController::OnClick_ShopButton);
}

void ChallengeEndManuController::OnDestroy() {
    // A replaced screen torn down late must not clear the pointer to its successor.
    if (_instance == this) _instance = nullptr;
}

void ChallengeEndManuController::Show() {
    const std::string k(EnumName(ChallengeSets(GlobalData::CurrentChallengeSet())));
    _challengeEndLevelText->SetText(k);
    _bulbCounterText->SetText(GlobalData::BulbCounter());
    _challengelEndText->SetText(RewardFlows::UpperInvariant(ChallengeEndData::Instance().GetChallengeEndText(k)));
    _collectChallengeRewardButton->SetInteractable(true);
    _rewardPopupTransform->localScale = {0, 0};
    ResetChallengeValues();
    GlobalData::Prefs().Save();
    _shown = true;
    _paid = false;
    UIBaseBox::Show();
}

void ChallengeEndManuController::ResetChallengeValues() {
    GlobalData::CurrentGameMode = GameModes::Lexorra;
    // Needs the current set's number, so it has to run before that number becomes -1 below.
    GlobalData::SetChallengeSetCleared(GlobalData::CurrentChallengeSet());
    GlobalData::SetChallengeOfferLevelCounter(0);
    GlobalData::SetCurrentChallengeSet(-1);
    GlobalData::SetCurrentChallengeSetCurrentLevel(1);
    GlobalData::ClearChallengeSetLevelHints();
    GlobalData::SetChallengeSetToShow(GlobalData::GetNextChallengeSetToShow());
}

void ChallengeEndManuController::OnEnable() {
    UIBaseBox::OnEnable();
    if (_shown) _destroyWhenHidden = true;  // back from settings or the free-bulb screen
}

// Collect and Home both pay the set's reward; whichever comes first pays it, once.
bool ChallengeEndManuController::PayOnce() {
    if (_paid) return false;
    // Set before the credit, so Home pressed during the Collect animation pays nothing more; Show
    // clears it for the next set.
    _paid = true;
    AdManager::CreditBulbs(GlobalData::ChallengeClearReward);
    GlobalData::Prefs().Save();
    return true;
}

void ChallengeEndManuController::OnClick_CollectChallengeRewardButton() {
    _collectChallengeRewardButton->SetInteractable(false);
    SoundManager::PlayClick();
    // Credited before the animation starts, so hiding the screen halfway cuts short only the show.
    // The label keeps the old balance until the popup has grown.
    PayOnce();
    _tweens.push_back(DOScale(_rewardPopupTransform, 1.f, 1.5f)->SetEase(Ease::OutBack)->OnComplete([this] {
        SoundManager::Play(_addCoinSound);
        _bulbCounterText->SetText(GlobalData::BulbCounter());
        _tweens.push_back(DOScale(_rewardPopupTransform, 0.f, 0.5f)->SetDelay(1.75f)->OnComplete([this] {
            RewardFlows::RebuildBoard();
            // The lambda captures nothing: its closure is gone once this statement ends, while the
            // coroutine is still waiting, so a captured value would dangle.
            RoutineRunner::Start(GetNode(), []() -> Routine {
                co_await Wait(0.35);
                RewardFlows::Show(GameScreen::MainGame);
            }());
        }));
    }));
}

void ChallengeEndManuController::OnClick_HomeButton() {
    SoundManager::PlayClick();
    GlobalData::CurrentGameMode = GameModes::Lexorra;
    PayOnce();
    RewardFlows::RebuildBoard();
    RewardFlows::Show(GameScreen::MainMenu);
}

void ChallengeEndManuController::OnClick_SettingsButton() {
    // Hiding this screen for settings would otherwise destroy it in OnDisable; OnEnable turns the
    // flag on again when the player returns.
    _destroyWhenHidden = false;
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::SettingsMenu);
}

void ChallengeEndManuController::OnClick_ShopButton() {
    _destroyWhenHidden = false;
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::ShopMenu);
}

void ChallengeEndManuController::OnDisable() {
    // The tween callbacks hold this screen's pointer, so they are stopped before the node can be
    // destroyed. It also keeps a Collect animation from opening the game after the player went
    // Home.
    for (auto& t : _tweens)
        if (t) t->Kill();
    _tweens.clear();
    // A screen disabled before its first Show is kept, as it still has to be shown.
    if (!_shown || !_destroyWhenHidden) return;
    if (auto* ui = UIManager::Instance()) ui->RemoveScreenFromGameScreens(this);
    GetNode()->Destroy();
}

}  // namespace lx
