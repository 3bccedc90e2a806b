/*
 * Presents a themed challenge set and lets the player accept it, resume it or turn it down. Show
 * picks the title, picture and button from GlobalData, and the offer is in its "accepted" form
 * when CurrentChallengeSet is not -1. Playing and continuing both wait for the rewarded video's
 * callback before any progress state changes. Declining moves the offer on and returns to the
 * normal flow. Button tweens run from OnEnable to OnDisable.
 */
#include "screens/challenges/ChallengeOfferMenuController.h"

#include "ads/AdManager.h"
#include "flows/ChallengeSetFlow.h"
#include "flows/PlayServices.h"
#include "flows/RewardFlows.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/ComponentRegistry.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "state/GameModes.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

namespace {
constexpr const char* kTemplate = "ChallengeOfferMenu";
// Gives the enum's own name for the event logs; the title on screen comes from
// GetChallengeLevelName.
std::string SetName(int set) { return std::string(EnumName(ChallengeSets(set))); }
}  // namespace

void ChallengeOfferMenuController::Register() {
    ComponentRegistry::Register("ChallengeOfferMenuController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        // This component takes no properties, so anything besides "type" counts as unknown.
        props.RejectUnknown();
        return std::make_unique<ChallengeOfferMenuController>();
    });
}

void ChallengeOfferMenuController::Awake() {
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    // Indexed by set number in Show, so the order of this list must follow the values of
    // ChallengeSets.
    _challengeOfferSprites = Layout::Values(kTemplate).StringList("_challengeOfferSprites");
    _levelNumberText = Bind<Text>(root, "_levelNumberText");
    _bulbsCounterText = Bind<Text>(root, "_bulbsCounterText");
    _challengeOfferImage = Bind<Image>(root, "_challengeOfferImage");
    _playChallengeButton = Bind<Node>(root, "PlayButton");
    _continueChallengeButton = Bind<Node>(root, "ContinueChallengeButton");
    _noThanksButtonTransform = Bind<Node>(root, "NoThanksButton");
    // The same node is bound as node, group and button because the tweens need its group and
    // button, and Back reads the button's state.
    _noThanksGroup = Bind<CanvasGroup>(root, "NoThanksButton");
    _noThanksButton = Bind<Button>(root, "NoThanksButton");
    auto on = [&](const char* name, void (ChallengeOfferMenuController::*fn)()) { return BindClick(root, name, this, fn); };
    on("PlayButton", &ChallengeOfferMenuController::OnClick_PlayButton);
    on("ContinueChallengeButton", &ChallengeOfferMenuController::OnClick_ContinueChallengeButton);
    on("NoThanksButton", &ChallengeOfferMenuController::OnClick_NoThanksButton);
    on("HomeButton", &ChallengeOfferMenuController::OnClick_HomeButton);
    on("SettingsMenuButton", &ChallengeOfferMenuController::OnClick_SettingsMenuButton);
    on("Shop", &ChallengeOfferMenuController::OnClick_Shop);
}

void ChallengeOfferMenuController::OnDestroy() {
    // Skipped when a newer menu has replaced this one, so that its pointer survives.
    if (_instance == this) _instance = nullptr;
}

std::string ChallengeOfferMenuController::GetChallengeLevelName(int challengeSet) {
    switch (ChallengeSets(challengeSet)) {
        case ChallengeSets::Animal: return "ANIMAL NAMES";
        case ChallengeSets::FruitsAndVeggies: return "FRUITS AND VEGGIES";
        case ChallengeSets::CarBrands: return "CAR BRANDS";
        case ChallengeSets::GirlNames: return "GIRL NAMES";
        case ChallengeSets::FlowerNames: return "FLOWER NAMES";
        case ChallengeSets::BoyNames: return "BOY NAMES";
        // An unknown set, such as -1, gives an empty title rather than an error.
        default: return "";
    }
}

void ChallengeOfferMenuController::Show() {
    const int set = GlobalData::ChallengeSetToShow();
    _levelNumberText->SetText(GetChallengeLevelName(set));
    _bulbsCounterText->SetText(GlobalData::BulbCounter());
    // A set number outside the list leaves the picture as it was. With six sprites, 0 to 5 change
    // it, while -1 and 6 do not.
    if (set >= 0 && size_t(set) < _challengeOfferSprites.size()) _challengeOfferImage->SetSprite(_challengeOfferSprites[size_t(set)]);
    // Exactly one of the two buttons is shown: Play while no set is accepted, Continue once one
    // is.
    const bool accepted = GlobalData::CurrentChallengeSet() != -1;
    _playChallengeButton->SetActive(!accepted);
    _continueChallengeButton->SetActive(accepted);
    UIBaseBox::Show();
}

void ChallengeOfferMenuController::OnEnable() {
    UIBaseBox::OnEnable();
    // Read again here because the screen can be enabled without going through Show, for instance
    // after a visit to the shop.
    _bulbsCounterText->SetText(GlobalData::BulbCounter());
    StartButtonTweens();
}

void ChallengeOfferMenuController::StartButtonTweens() {
    RewardFlows::OfferButtonTweens(_playChallengeButton, _noThanksGroup, _noThanksButton, _tweens);
}

void ChallengeOfferMenuController::OnDisable() {
    // The tweens act on this screen's nodes, so they are stopped when it is hidden; OnEnable
    // starts a fresh pair of button animations.
    for (auto& t : _tweens)
        if (t) t->Kill();
    _tweens.clear();
}

void ChallengeOfferMenuController::OnClick_PlayButton() {
    SoundManager::PlayClick();
    AdManager::ShowRewarded(0);
    // The callback may come after this screen is gone. It holds a weak token instead of the
    // controller, and an expired token means the set is not accepted.
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([life] {
        if (life.expired()) return;
        {
            GlobalData::Batch batch;
            // The set and its first level are stored before EnterAcceptedSet, which works on the
            // accepted set. Levels count from 1, matching the indicator row.
            GlobalData::SetCurrentChallengeSet(GlobalData::ChallengeSetToShow());
            GlobalData::SetCurrentChallengeSetCurrentLevel(1);
            ChallengeSetFlow::EnterAcceptedSet();  // the set's own levels, in its own mode
            GlobalData::Prefs().Save();
        }
        // Starts the level once the batch has closed, so play begins from the completed state
        // change.
        RewardFlows::PlayCurrentLevel();
        PlayServices::Log("c_AcceptChallenge_" + SetName(GlobalData::CurrentChallengeSet()));
    });
}

void ChallengeOfferMenuController::OnClick_ContinueChallengeButton() {
    SoundManager::PlayClick();
    AdManager::ShowRewarded(0);
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([life] {
        // Progress is left as it is here: unlike Play, continuing does not put the level back to
        // 1.
        if (!life.expired()) ChallengeSetFlow::ContinueAcceptedSet();
    });
}

void ChallengeOfferMenuController::OnClick_NoThanksButton() {
    SoundManager::PlayClick();
    // Reset in both cases, whether a new offer is declined or an accepted set is put off.
    GlobalData::SetChallengeOfferLevelCounter(0);
    // An accepted set keeps its place in the offer. Otherwise the declined set is logged first,
    // because the next line replaces the value the log reads.
    if (GlobalData::CurrentChallengeSet() == -1) {
        PlayServices::Log("c_DeclineChallenge_" + SetName(GlobalData::ChallengeSetToShow()));
        GlobalData::SetChallengeSetToShow(GlobalData::GetNextChallengeSetToShow());
    }
    GlobalData::Prefs().Save();  // declined: a kill must not bring the same offer back
    RewardFlows::ContinueMainModeOrOfferHardLevel(false);
}

void ChallengeOfferMenuController::OnClick_HomeButton() {
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::MainMenu);
}

void ChallengeOfferMenuController::OnClick_SettingsMenuButton() {
    SoundManager::PlayClick();
    // Going to the settings resets the offer counter as No thanks does, but keeps the same set on
    // offer.
    GlobalData::SetChallengeOfferLevelCounter(0);
    RewardFlows::Show(GameScreen::SettingsMenu);
}

void ChallengeOfferMenuController::OnClick_Shop() {
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::ShopMenu);
}

void ChallengeOfferMenuController::Update() {
    // Back acts as No thanks, and is ignored while a popup is open, while that button is not
    // interactable or while an ad request is running.
    if (Input::GetKeyDown(Key::Back) && UIManager::Instance() && !UIManager::Instance()->HasOpenPopup() &&
        _noThanksButton->Interactable() && !AdManager::RequestInProgress())
        OnClick_NoThanksButton();
}

}  // namespace lx
