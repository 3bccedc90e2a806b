/*
 * Runs the prize wheel screen from opening to payout. SetUp resets the view and starts the opening
 * animations; a spin then goes from the button through ShowRewardedAd to TurnWheel, which draws a
 * segment, credits its bulbs and only then animates the wheel. When the turn ends, GiveReward and
 * ShowRewardPopup present a prize that is already saved. _turnWheel is set while a paid spin is
 * running, so that closing the video does not unlock the buttons early. Running tweens are kept in
 * _tweens so that OnDisable can stop them, because their callbacks use this object.
 */
#include "screens/rewards/SpinWheelController.h"

#include <random>

#include "ads/AdManager.h"
#include "flows/RewardFlows.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/ComponentRegistry.h"
#include "platform/Config.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Random.h"
#include "platform/Text.h"
#include "platform/TweenShortcuts.h"
#include "state/GlobalData.h"
#include "ui/PlayScreen.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

namespace {
constexpr const char* kTemplate = "SpinWheelMenu";

// The wheel keeps its own stream, seeded from --seed, so draws elsewhere cannot shift its prizes.
std::mt19937_64& WheelEngine() {
    // Built at the first draw and kept for the rest of the run. With a seed the same sequence of
    // prizes comes back on each run; without one the engine starts from random_device.
    static std::mt19937_64 engine = [] {
        uint64_t seed = 0;
        return Random::Seeded(seed) ? std::mt19937_64(seed ^ 0x5157u) : std::mt19937_64(std::random_device{}());
    }();
    return engine;
}

// QA can script the draws: "developer.spinWheelDraws": [0.05, 0.15] are used in order, then the
// stream takes over.
float NextDraw(float sum) {
    // Counts the scripted entries used so far. It is static, so reopening the screen carries on
    // down the list instead of starting it again.
    static size_t used = 0;
    const nlohmann::json& all = Config::All();
    const nlohmann::json* list = nullptr;
    if (all.contains("developer") && all["developer"].is_object() && all["developer"].contains("spinWheelDraws"))
        list = &all["developer"]["spinWheelDraws"];
    if (list && list->is_array() && used < list->size()) {
        // The entry is spent even when it is not a number; that draw then comes from the stream.
        // Scripted values are not scaled to sum: with weights adding up to 0.88, a 0.05 lands on
        // the first segment and a 0.9 falls through to the last.
        const nlohmann::json& v = (*list)[used++];
        if (v.is_number()) return v.get<float>();
    }
    return std::uniform_real_distribution<float>(0.f, sum)(WheelEngine());
}
}  // namespace

void SpinWheelController::Register() {
    ComponentRegistry::Register("SpinWheelController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        // "type" has to be marked before RejectUnknown runs, or it would count as an unknown
        // property itself. The component accepts no others.
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<SpinWheelController>();
    });
}

void SpinWheelController::Awake() {
    // A second copy of the screen replaces the first, so Instance() refers to the newest one.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    const LayoutValues& values = Layout::Values(kTemplate);
    // The member's current value is passed as the fallback, so a layout that names no sound keeps
    // the default from the header.
    _spinWheelSound = values.String("_spinWheelSound", _spinWheelSound);
    _addCoinSound = values.String("_addCoinSound", _addCoinSound);
    _giftSound = values.String("_giftSound", _giftSound);
    _bulbsCounterText = Bind<Text>(root, "_bulbsCounterText");
    _rewardPopupText = Bind<Text>(root, "_rewardPopupText");
    _rewardPopupTransform = Bind<Node>(root, "_rewardPopupTransform");
    _rewardPopupBulbImage = Bind<Node>(root, "_rewardPopupBulbImage");
    _wheelImageTransform = Bind<Node>(root, "_wheelImageTransform");
    _spinWheelButtonTransform = Bind<Node>(root, "SpinButton");
    _noThanksButtonTransform = Bind<Node>(root, "NoThanksButton");
    _noThanksGroup = Bind<CanvasGroup>(root, "NoThanksButton");
    _noThanksButton = Bind<Button>(root, "NoThanksButton");
    _podiumLightImage = Bind<Node>(root, "_podiumLightImage");
    _spinAdImageButton = Bind<Node>(root, "_spinAdImageButton");
    _spinButtonGlow = Bind<Node>(root, "_spinButtonGlow");
    auto on = [&](const char* name, void (SpinWheelController::*fn)()) { return BindClick(root, name, this, fn); };
    for (auto [name, fn] : {std::pair{"SpinButton", &SpinWheelController::OnClick_SpinButton},
                            std::pair{"HomeButton", &SpinWheelController::OnClick_HomeButton},
                            std::pair{"SettingsButton", &SpinWheelController::OnClick_SettingsButton},
                            std::pair{"ShopButton", &SpinWheelController::OnClick_ShopButton},
                            std::pair{"BackButton", &SpinWheelController::OnClick_BackButton}})
        _spinWheelMenuButtons.push_back(on(name, fn));
    // Kept out of _spinWheelMenuButtons because SetUp locks this button on its own;
    // EnableDisableScreenButtons handles it through _noThanksButton.
    on("NoThanksButton", &SpinWheelController::OnClick_NoThanksButton);
}

void SpinWheelController::OnDestroy() {
    // A replaced copy may be destroyed after the new one has registered, so only the current
    // instance clears the pointer.
    if (_instance == this) _instance = nullptr;
}

void SpinWheelController::OnEnable() {
    UIBaseBox::OnEnable();
    SetUp();
}

void SpinWheelController::SetUp() {
    // This also enables No thanks, so it must come before the lines below that lock that button
    // again.
    EnableDisableScreenButtons(true);
    _bulbsCounterText->SetText(GlobalData::BulbCounter());
    // The Spin button's glow plays once from the start.
    _spinButtonGlow->SetActive(true);
    // Without an Image on the glow node the effect is skipped and the rest of the setup goes on.
    if (auto* glow = _spinButtonGlow->GetComponent<Image>()) {
        glow->SetAlpha(0);
        auto seq = Sequence::Create();
        seq->Append(DOFade(glow, 1.f, 0.4f));
        seq->Append(DOFade(glow, 0.f, 0.8f));
        seq->SetTarget(_spinButtonGlow, _spinButtonGlow->LifeToken());
        _tweens.push_back(seq);
    }

    // No thanks starts locked and invisible. Its fade waits two seconds and lasts one, so the
    // button becomes usable about three seconds after opening, when the fade completes.
    _noThanksButton->SetInteractable(false);
    _noThanksGroup->SetAlpha(0);
    _noThanksButtonTransform->pivot.y = 1;
    _rewardPopupTransform->localScale = {0, 0};
    _rewardPopupBulbImage->SetActive(false);
    _turnWheel = false;

    // The podium light swings: a quick turn, a hold, and back, for ever.
    _podiumLightImage->rotation = 0;
    auto swing = Sequence::Create();
    swing->AppendInterval(0.25f);
    swing->Append(DORotate(_podiumLightImage, _podiumLightImageRotValue, 0.01f));
    swing->AppendInterval(0.25f);
    swing->SetLoops(-1, LoopType::Yoyo);
    swing->SetTarget(_podiumLightImage, _podiumLightImage->LifeToken());
    _tweens.push_back(swing);

    // The Spin button waits one second, shrinks to 0.85 and grows back to full size, half a second
    // each way.
    auto pulse = Sequence::Create();
    pulse->AppendInterval(1.f);
    pulse->Append(DOScale(_spinWheelButtonTransform, 0.85f, 0.5f));
    pulse->Append(DOScale(_spinWheelButtonTransform, 1.f, 0.5f));
    pulse->SetTarget(_spinWheelButtonTransform, _spinWheelButtonTransform->LifeToken());
    _tweens.push_back(pulse);
    _tweens.push_back(DOPunchScale(_spinAdImageButton, Vec2{0.2f, 0.2f}, 0.6f, 6, 0.5f)->SetDelay(1.f));

    _tweens.push_back(DOFade(_noThanksGroup, 1.f, 1.f)->SetDelay(2.f)->SetEase(Ease::Linear)->OnComplete([this] {
        _noThanksButton->SetInteractable(true);
    }));
    // The pivot moves from 1 to 0 between 1.5 and 2.5 seconds, so the button is already sliding
    // when its fade begins at 2 seconds.
    _tweens.push_back(DOPivotY(_noThanksButtonTransform, 0.f, 1.f)->SetDelay(1.5f));
}

void SpinWheelController::EnableDisableScreenButtons(bool interactableState) {
    for (Button* b : _spinWheelMenuButtons) b->SetInteractable(interactableState);
    _noThanksButton->SetInteractable(interactableState);
}

void SpinWheelController::OnClick_SpinButton() {
    // Locked before the video is requested, so a second tap cannot ask for another one. The
    // callbacks in ShowRewardedAd or the end of the turn unlock the screen again.
    EnableDisableScreenButtons(false);
    SoundManager::PlayClick();
    ShowRewardedAd();
}

void SpinWheelController::ShowRewardedAd() {
    AdManager::ShowRewarded(0);
    // The callbacks can outlive this screen. They hold only a weak token of the node and do
    // nothing once it has expired, which keeps them from touching a destroyed controller.
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([this, life] {
        if (life.expired()) return;
        _turnWheel = true;
        TurnWheel();
    });
    AdManager::RewardedAdFailedToDisplay.Subscribe([this, life] {
        if (!life.expired()) EnableDisableScreenButtons(true);
    });
    AdManager::RewardedAdDismissedEvent.Subscribe([this, life] {
        // Closing the video unlocks the screen only if no reward arrived. After a reward
        // _turnWheel is set, and the buttons stay locked until ShowRewardPopup.
        if (!life.expired() && !_turnWheel) EnableDisableScreenButtons(true);
    });
}

int SpinWheelController::GetRandomWeight(const std::vector<float>& weights) {
    float sum = SpinWheelRules::WeightSum(weights);
    // A test's source takes precedence over both the scripted draws and the stream.
    float r = randomSource ? randomSource(sum) : NextDraw(sum);
    int index = SpinWheelRules::GetRandomWeight(weights, r);
    LogInfo() << "SpinWheel: draw " << r << " of " << sum << " -> segment " << index;
    return index;
}

void SpinWheelController::TurnWheel() {
    // Both lists are rebuilt in table order for each spin, so the drawn index can be used directly
    // on Segments().
    _sectorsAngles.clear();
    _weights.clear();
    for (const auto& s : SpinWheelRules::Segments()) {
        _sectorsAngles.push_back(s.stopAngle);
        _weights.push_back(s.weight);
    }
    int index = GetRandomWeight(_weights);
    const auto& segment = SpinWheelRules::Segments()[size_t(index)];
    // The prize is paid the moment the video has paid for the spin: leaving or a crash during
    // the turn cannot lose it. The turn and the popup only show it.
    {
        GlobalData::Batch batch;
        RewardBulbs(segment.bulbs);
        GlobalData::Prefs().Save();
    }
    // Starting from 0 makes the distance depend on the segment alone. For the 80-bulb segment the
    // target is -(257.15 + 1800) = -2057.15 degrees, which is five whole turns beyond -257.15 and
    // looks the same.
    _wheelImageTransform->rotation = 0;
    SoundManager::Play(_spinWheelSound);
    SpinWheelRewards reward = segment.reward;
    // Four full turns clockwise plus the stop angle; it rests at -(stop angle).
    _tweens.push_back(DORotate(_wheelImageTransform, -(segment.stopAngle + 1800.f), 4.f, RotateMode::FastBeyond360)
                          ->SetEase(Ease::OutQuint)
                          ->OnComplete([this, reward] { GiveReward(reward); }));
}

// End of the turn: the prize was paid when the spin began.
void SpinWheelController::GiveReward(SpinWheelRewards reward) { ShowRewardPopup(reward); }

void SpinWheelController::RewardBulbs(int rewardBulbs) {
    AdManager::CreditBulbs(rewardBulbs);
    // Prepares the popup's content while the wheel has yet to turn. The counter label is not
    // written here, so the new total does not give the prize away before the popup.
    _rewardPopupBulbImage->SetActive(true);
    _rewardPopupText->SetText("+" + std::to_string(rewardBulbs));
}

void SpinWheelController::ShowRewardPopup(SpinWheelRewards) {
    SoundManager::Play(_giftSound);
    auto grow = DOScale(_rewardPopupTransform, 1.f, 1.5f)->SetEase(Ease::OutBack);
    // The spin is over as soon as the popup starts to grow, so the buttons work again while it is
    // still on screen.
    _turnWheel = false;
    EnableDisableScreenButtons(true);
    grow->OnComplete([this] {
        SoundManager::Play(_addCoinSound);
        _bulbsCounterText->SetText(GlobalData::BulbCounter());
        // The popup grows for 1.5 seconds, stays for 1.75 and shrinks for 0.5. The shrink is a
        // separate tween started from this callback, so it has to be added to _tweens for
        // OnDisable to find it.
        _tweens.push_back(DOScale(_rewardPopupTransform, 0.f, 0.5f)->SetDelay(1.75f)->OnComplete([this] {
            EnableDisableScreenButtons(true);
        }));
    });
    _tweens.push_back(grow);
}

void SpinWheelController::OnClick_NoThanksButton() {
    SoundManager::PlayClick();
    UIBaseBox* prev = prevBox();
    // The previous box's node name decides where to go. With no previous box, or one that is
    // neither the level end nor the main menu, the tap only makes its sound.
    std::string from = prev ? prev->GetNode()->Name() : "";
    if (from == GameScreenInstanceName(GameScreen::LevelEnd)) {
        // A level counter of 5 or more starts again at 1; a value up to 4 is left alone.
        if (GlobalData::SpinWheelLevelCounter() > 4) GlobalData::SetSpinWheelLevelCounter(1);
        RewardFlows::ContinueMainModeOrOfferHardLevel(true);
    } else if (from == GameScreenInstanceName(GameScreen::MainMenu)) {
        Back();
    }
}

void SpinWheelController::OnClick_HomeButton() {
    SoundManager::PlayClick();
    Back();
}

void SpinWheelController::OnClick_SettingsButton() {
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::SettingsMenu);
}

void SpinWheelController::OnClick_ShopButton() {
    SoundManager::PlayClick();
    RewardFlows::Show(GameScreen::ShopMenu);
}

void SpinWheelController::Update() {
    // The Back key counts as No thanks, but only when no popup is open and that button is
    // unlocked, so it cannot skip the opening delay or leave during a turn.
    if (Input::GetKeyDown(Key::Back) && UIManager::Instance() && !UIManager::Instance()->HasOpenPopup() &&
        _noThanksButton->Interactable())
        OnClick_NoThanksButton();
}

void SpinWheelController::OnDisable() {
    for (auto& t : _tweens)
        if (t) t->Kill();
    _tweens.clear();
    // SetUp does not set this scale, so a pulse stopped halfway would otherwise leave the button
    // shrunken at the next opening.
    _spinWheelButtonTransform->localScale = {1, 1};
    _podiumLightImage->rotation = 0;
    _noThanksGroup->SetAlpha(0);
    _noThanksButton->SetInteractable(false);
}

}  // namespace lx
