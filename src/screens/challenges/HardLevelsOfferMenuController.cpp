/*
 * Offers a single hard level in return for watching a video. The level on offer and the accepted
 * level are separate values in GlobalData, and -1 as the accepted level means none is under way.
 * Play copies the first into the second once the video's callback arrives, while No thanks picks
 * another level to offer and goes on playing. Visiting another screen changes neither value.
 */
#include "screens/challenges/HardLevelsOfferMenuController.h"

#include "ads/AdManager.h"
#include "flows/PlayServices.h"
#include "flows/RewardFlows.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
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

void HardLevelsOfferMenuController::Register() {
    ComponentRegistry::Register("HardLevelsOfferMenuController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        // With no properties of its own, the component accepts nothing but "type".
        props.RejectUnknown();
        return std::make_unique<HardLevelsOfferMenuController>();
    });
}

void HardLevelsOfferMenuController::Awake() {
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    _bulbCounterText = Bind<Text>(root, "_bulbCounterText");
    _rewardedBulbText = Bind<Text>(root, "_rewardedBulbText");
    _playHardLevelButtonTransform = Bind<Node>(root, "PlayButton");
    // The click handler below is attached to this same node by name, so the template's node names
    // must match these strings.
    _playButton = Bind<Button>(root, "PlayButton");
    _noThanksButtonTransform = Bind<Node>(root, "NoThanksButton");
    _noThanksButton = Bind<Button>(root, "NoThanksButton");
    _noThanksGroup = Bind<CanvasGroup>(root, "NoThanksButton");
    auto on = [&](const char* name, void (HardLevelsOfferMenuController::*fn)()) { return BindClick(root, name, this, fn); };
    on("PlayButton", &HardLevelsOfferMenuController::OnClick_PlayButton);
    on("NoThanksButton", &HardLevelsOfferMenuController::OnClick_NoThanksButton);
    on("HomeButton", &HardLevelsOfferMenuController::OnClick_HomeButton);
    on("SettingsMenuButton", &HardLevelsOfferMenuController::OnClick_SettingsMenuButton);
    on("Shop", &HardLevelsOfferMenuController::OnClick_Shop);
}

void HardLevelsOfferMenuController::OnDestroy() {
    // Leaves the pointer alone when a newer menu already owns it.
    if (_instance == this) _instance = nullptr;
}

void HardLevelsOfferMenuController::Show() {
    _bulbCounterText->SetText(GlobalData::BulbCounter());
    // Shows the reward for clearing the level, the same constant that the end screen pays out.
    _rewardedBulbText->SetText(std::to_string(GlobalData::RewardedHardLevelClearReward));
    UIBaseBox::Show();
}

void HardLevelsOfferMenuController::OnEnable() {
    UIBaseBox::OnEnable();
    // Back from the free-bulb or settings screen the balance may have changed.
    _bulbCounterText->SetText(GlobalData::BulbCounter());
    // Restarted on each enable, because OnDisable kills the tweens and empties the list.
    StartButtonTweens();
}

void HardLevelsOfferMenuController::StartButtonTweens() {
    // The helper is handed _tweens along with the buttons, so that OnDisable can stop the
    // animations on this screen's nodes.
    RewardFlows::OfferButtonTweens(_playHardLevelButtonTransform, _noThanksGroup, _noThanksButton, _tweens);
}

void HardLevelsOfferMenuController::OnDisable() {
    for (auto& t : _tweens)
        if (t) t->Kill();
    _tweens.clear();
}

void HardLevelsOfferMenuController::OnClick_PlayButton() {
    SoundManager::PlayClick();
    AdManager::ShowRewarded(0);
    // The callback keeps just a weak token and uses static state, so it can outlive this
    // controller. If the node is gone by then, the offer is not accepted.
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([life] {
        if (life.expired()) return;
        // Level and mode are both set and saved before PlayCurrentLevel, which starts whatever
        // they select. If level 12 was on offer, the accepted level goes from -1 to 12.
        GlobalData::SetCurrentRewardedHardLevel(GlobalData::RewardedHardLevelToShow());
        GlobalData::CurrentGameMode = GameModes::HardLevelsRewarded;
        GlobalData::Prefs().Save();
        RewardFlows::PlayCurrentLevel();
        PlayServices::Log("c_AcceptHardLevelOffer_" + std::to_string(GlobalData::CurrentRewardedHardLevel()));
    });
}

void HardLevelsOfferMenuController::OnClick_NoThanksButton() {
    SoundManager::PlayClick();
    // With a level already accepted, the offer stays put and nothing is logged or saved. Otherwise
    // the log comes before the setter, so it names the declined level and not its successor.
    if (GlobalData::CurrentRewardedHardLevel() == -1) {
        PlayServices::Log("c_HardLevelOfferDeclined_" + std::to_string(GlobalData::RewardedHardLevelToShow()));
        GlobalData::SetRewardedHardLevelToShow(GlobalData::GetNextRewardedHardLevelToShow());
        GlobalData::Prefs().Save();  // declined: a kill must not bring the same offer back
    }
    // The game mode is not touched on this path, so play goes on in the mode that was already set.
    RewardFlows::PlayCurrentLevel();
}

void HardLevelsOfferMenuController::OnClick_HomeButton() {
    SoundManager::PlayClick();
    // Leaves without declining: the same level stays on offer.
    RewardFlows::Show(GameScreen::MainMenu);
}

void HardLevelsOfferMenuController::OnClick_SettingsMenuButton() {
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::SettingsMenu);
}

void HardLevelsOfferMenuController::OnClick_Shop() {
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::ShopMenu);
}

void HardLevelsOfferMenuController::Update() {
    // Back declines the offer, but just when No thanks can be pressed, no popup is open and no ad
    // request is running.
    if (Input::GetKeyDown(Key::Back) && UIManager::Instance() && !UIManager::Instance()->HasOpenPopup() &&
        _noThanksButton->Interactable() && !AdManager::RequestInProgress())
        OnClick_NoThanksButton();
}

}  // namespace lx
