/*
 * Shows the end of a challenge set, pays its reward and leads back to the main mode. Payment
 * happens in Show, together with the record of the cleared set; until the collect animation runs,
 * the unshown part is held in _uncollected and subtracted from the displayed balance. The collect
 * button therefore only plays tweens and then opens the game. Hiding the screen normally destroys
 * it, except for a visit to settings or the shop, from which OnEnable restores it.
 */
#include "screens/challenges/ChallengeEndManuController.h"

#include "ads/AdManager.h"
#include "content/ChallengeEndData.h"
#include "flows/RewardFlows.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/TweenShortcuts.h"
#include "screens/challenges/ChallengeLevelCompletionPanelController.h"
#include "state/GameModes.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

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
    // Only one such screen may exist: the newer one takes an older one off the manager's list and
    // destroys it before taking its place.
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
    auto on = [&](const char* name, void (ChallengeEndManuController::*fn)()) { return BindClick(root, name, this, fn); };
    on("CollectChallengeRewardButton", &ChallengeEndManuController::OnClick_CollectChallengeRewardButton);
    on("HomeButton", &ChallengeEndManuController::OnClick_HomeButton);
    on("SettingsButton", &ChallengeEndManuController::OnClick_SettingsButton);
    on("ShopButton", &ChallengeEndManuController::OnClick_ShopButton);
}

void ChallengeEndManuController::OnDestroy() {
    // A replaced screen may be destroyed after its successor has registered, so it must not clear
    // the successor's pointer.
    if (_instance == this) _instance = nullptr;
}

void ChallengeEndManuController::Show() {
    const std::string k(EnumName(ChallengeSets(GlobalData::CurrentChallengeSet())));
    _challengeEndLevelText->SetText(k);
    _challengelEndText->SetText(RewardFlows::UpperInvariant(ChallengeEndData::Instance().GetChallengeEndText(k)));
    _collectChallengeRewardButton->SetInteractable(true);
    _rewardPopupTransform->localScale = {0, 0};
    {
        // The reward lands in the write that records the set as cleared, so no crash can
        // clear the set without paying it. Collect only shows it arriving.
        GlobalData::Batch batch;
        // Read before the reset, which sets the current set to -1; read afterwards, it would never
        // pay. A repeated Show with no new set finds -1 and credits nothing.
        const bool accepted = GlobalData::CurrentChallengeSet() != -1;
        ResetChallengeValues();
        if (accepted) AdManager::CreditBulbs(GlobalData::ChallengeClearReward);
        GlobalData::Prefs().Save();
        _uncollected = accepted ? GlobalData::ChallengeClearReward : 0;
    }
    ShowBalance();
    if (auto* row = ChallengeLevelCompletionPanelController::Instance()) row->ChallengeLevelCleared();
    _shown = true;
    UIBaseBox::Show();
}

void ChallengeEndManuController::ResetChallengeValues() {
    GlobalData::CurrentGameMode = GameModes::Lexorra;
    // Must come before the current set becomes -1 below, since it records the set by that number.
    GlobalData::SetChallengeSetCleared(GlobalData::CurrentChallengeSet());
    GlobalData::SetChallengeOfferLevelCounter(0);
    GlobalData::SetCurrentChallengeSet(-1);
    GlobalData::SetCurrentChallengeSetCurrentLevel(1);
    GlobalData::ClearChallengeSetLevelHints();
    GlobalData::SetChallengeSetToShow(GlobalData::GetNextChallengeSetToShow());
}

void ChallengeEndManuController::OnEnable() {
    UIBaseBox::OnEnable();
    if (!_shown) return;
    _destroyWhenHidden = true;  // back from settings or the free-bulb screen
    // A collect cut short by that visit can be tapped again: it only shows what was paid.
    _collectChallengeRewardButton->SetInteractable(true);
    // A killed tween leaves the popup at whatever size it had reached. The next collect reads its
    // start value from here, so it must be back at zero to grow in full.
    _rewardPopupTransform->localScale = {0, 0};
    ShowBalance();  // bulbs of a video watched meanwhile show; the set's reward once collected
}

void ChallengeEndManuController::ShowBalance() {
    // With 120 bulbs stored and 20 uncollected this shows 100, then 120 once collect sets
    // _uncollected to 0.
    _bulbCounterText->SetText(
        std::to_string(GlobalData::ParseIntLenient(GlobalData::BulbCounter()) - _uncollected));
}

void ChallengeEndManuController::OnClick_CollectChallengeRewardButton() {
    _collectChallengeRewardButton->SetInteractable(false);
    SoundManager::PlayClick();
    // Tweens are kept in _tweens so that OnDisable can stop them, as their callbacks use this
    // object. From tap to rebuilt board takes 1.5 + 1.75 + 0.5 = 3.75 seconds.
    _tweens.push_back(DOScale(_rewardPopupTransform, 1.f, 1.5f)->SetEase(Ease::OutBack)->OnComplete([this] {
        SoundManager::Play(_addCoinSound);
        _uncollected = 0;
        ShowBalance();
        _tweens.push_back(DOScale(_rewardPopupTransform, 0.f, 0.5f)->SetDelay(1.75f)->OnComplete([this] {
            RewardFlows::RebuildBoard();
            // The lambda captures nothing because it is a temporary: the coroutine outlives it,
            // and captures would be gone when it resumes.
            RoutineRunner::Start(GetNode(), []() -> Routine {
                co_await Wait(0.35);
                RewardFlows::Show(GameScreen::MainGame);
            }());
        }));
    }));
}

void ChallengeEndManuController::OnClick_HomeButton() {
    SoundManager::PlayClick();
    GlobalData::CurrentGameMode = GameModes::Lexorra;  // the reward was paid with the set's record
    RewardFlows::RebuildBoard();
    RewardFlows::Show(GameScreen::MainMenu);
}

void ChallengeEndManuController::OnClick_SettingsButton() {
    // Set before the other screen is shown, because OnDisable reads it when this one is hidden.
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
    // Killed without completing, so the collect callbacks do not run and cannot open the game from
    // a hidden screen.
    for (auto& t : _tweens)
        if (t) t->Kill();
    _tweens.clear();
    if (!_shown || !_destroyWhenHidden) return;
    if (auto* ui = UIManager::Instance()) ui->RemoveScreenFromGameScreens(this);
    GetNode()->Destroy();
}

}  // namespace lx
