/*
 * Runs the gift calendar: opening it rolls the stored cycle forward, dresses the tiles and shakes
 * today's tile when a gift is due. A tap on that tile opens the claim popup; a collect button then
 * records the claim, flies the bulbs to the counter and leaves the screen. The count, the
 * collected mark and the claim time live in GlobalData, where both the tiles and the screen read
 * them. Awake must have bound the nodes before the other methods run, and the popup's tweens are
 * gathered in one list that OnDisable kills.
 */
#include "screens/rewards/DailyRewardsController.h"

#include "ads/AdManager.h"
#include "flows/BulbFlight.h"
#include "flows/PlayServices.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/Clock.h"
#include "platform/ComponentRegistry.h"
#include "platform/FrameAnimation.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "platform/TweenShortcuts.h"
#include "screens/rewards/DailyRewardRules.h"
#include "state/GlobalData.h"
#include "ui/AnimationAlertObserver.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

namespace {
constexpr const char* kTemplate = "DailyRewards";
namespace R = DailyRewardRules;

void ShowPanel(GameScreen s) {
    if (auto* ui = UIManager::Instance()) ui->ShowUIPanel(s);
}
}  // namespace

// ---------------------------------------------------------------------------------------------
// Tile

void DailyRewardsButtonController::Register() {
    ComponentRegistry::Register("DailyRewardsButtonController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        // Marked as used so that RejectUnknown does not take the component's own type key for an
        // unknown one.
        props.MarkUsed("type");
        auto c = std::make_unique<DailyRewardsButtonController>();
        c->dayNumber = props.Int("dayNumber", 0);
        props.RejectUnknown();
        return c;
    });
}

void DailyRewardsButtonController::Awake() {
    Node* n = GetNode();
    _backgroundImage = n->GetComponent<Image>();
    _checkMarkImage = Bind<Node>(n, "_checkMarkImage");
    _bulbImage = Bind<Node>(n, "_bulbImage");
    _bgAnimation = Bind<Node>(n, "_bgAnimation");
    if (auto* b = n->GetComponent<Button>())
        b->onClick.AddListener([this] {
            // The screen is looked up at the moment of the click, so a tile holds no pointer to it
            // and a click without a screen does nothing.
            if (auto* c = DailyRewardsController::Instance()) c->OnClick_DailyRewardButton(dayNumber);
        });
}

// Kills the endless pulse and puts the bulb back to its plain size, because a killed yoyo stays at
// whatever scale it had reached. Both pointers are tested, so the call also works before a first
// pulse exists.
void DailyRewardsButtonController::StopAnimations() {
    if (_pulse) _pulse->Kill();
    _pulse.reset();
    if (_bulbImage) _bulbImage->localScale = {1, 1};
}

// Dresses the tile from the stored cycle. With count 2, collected 1 and 5 hours gone, tiles 0 and
// 1 look collected and tiles 2 to 6 look like later days; once the collected mark is back to 0,
// tile 2 looks open. The caller must have stored the rollover first, since the mark is read from
// GlobalData here and not passed in.
void DailyRewardsButtonController::Init(int count, double elapseTime) {
    switch (R::LookOf(dayNumber, count, GlobalData::DailyGiftCollected(), elapseTime)) {
        case R::TileLook::Collected:
            _backgroundImage->SetSprite("Sprites/DailyRewards/daily_collected");
            _checkMarkImage->SetActive(true);
            _bulbImage->SetActive(true);
            _bgAnimation->SetActive(true);
            // Init runs again on each opening: without this the former loop would go on beside the
            // new one, and the new one would start from a half-grown bulb.
            StopAnimations();
            // Scale to 1.2 in 1.5 s and back, for ever.
            _pulse = DOScale(_bulbImage, 1.2f, 1.5f)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo);
            break;
        case R::TileLook::NextDay:
            _backgroundImage->SetSprite("Sprites/DailyRewards/daily_nextday");
            _checkMarkImage->SetActive(false);
            _bulbImage->SetActive(false);
            _bgAnimation->SetActive(false);
            StopAnimations();
            break;
        case R::TileLook::Open:
            _backgroundImage->SetSprite("Sprites/DailyRewards/daily_empty");
            _checkMarkImage->SetActive(false);
            _bulbImage->SetActive(true);
            _bgAnimation->SetActive(false);
            StopAnimations();
            break;
        // Reached only by the tile equal to count, with its mark still set at 24 hours or more.
        // Opening stores the rollover first, which resets that mark from 24 hours on.
        case R::TileLook::Keep: break;
    }
}

// ---------------------------------------------------------------------------------------------
// Screen

void DailyRewardsController::Register() {
    // The tile type is registered along with the screen, so one call covers both.
    DailyRewardsButtonController::Register();
    ComponentRegistry::Register("DailyRewardsController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<DailyRewardsController>();
    });
}

void DailyRewardsController::Awake() {
    // A second calendar replaces the first: the older node is destroyed and the pointer moves to
    // the new one.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    const LayoutValues& values = Layout::Values(kTemplate);
    _dailyRewardAmountPerDayList = values.IntList("_dailyRewardAmountPerDayList");
    _coinsCollectionSound = values.String("_coinsCollectionSound", _coinsCollectionSound);
    // The lists filled here stay parallel, so index i is the same day in each. Home positions are
    // taken now, before a shake can move a tile, and OnDisable puts the tiles back on them.
    for (int i = 0; i < R::Days; ++i) {
        Node* tile = Bind<Node>(root, "DailyRewardButton_" + std::to_string(i));
        _giftCollectionPanelTransformList.push_back(tile);
        _tileHome.push_back(tile->anchoredPosition);
        _dailyRewardsButtonControllerList.push_back(Bind<DailyRewardsButtonController>(root, tile->Name()));
        // The tile names the amount the layout pays on that day.
        if (Node* label = tile->FindDeep("AmountText"))
            if (auto* t = label->GetComponent<Text>(); t && size_t(i) < _dailyRewardAmountPerDayList.size())
                t->SetText("x" + std::to_string(_dailyRewardAmountPerDayList[size_t(i)]));
    }
    // A short list is logged but does not stop the screen: the days beyond its end keep their
    // layout label and pay 0.
    if (_dailyRewardAmountPerDayList.size() < size_t(R::Days))
        LogError() << "DailyRewards: the layout lists " << _dailyRewardAmountPerDayList.size() << " daily amounts, not 7";
    _rewardDisplayPanel = Bind<Node>(root, "_rewardDisplayPanel");
    _rewardCollectionPanel = Bind<Node>(root, "_rewardCollectionPanel");
    _bulbAndRewardTextCollectionPanel = Bind<Node>(root, "_bulbAndRewardTextCollectionPanel");
    _finalDayRewardCollectionPanel = Bind<Node>(root, "_finalDayRewardCollectionPanel");
    _rewardCountPanel = Bind<Node>(root, "_rewardCountPanel");
    _rewardAmountText = Bind<Text>(root, "_rewardAmountText");
    _nextDayRewardText = Bind<Text>(root, "_nextDayRewardText");
    _bulbCounterText = Bind<Text>(root, "_bulbCounterText");
    _collectRewardButton = Bind<Button>(root, "CollectDailyRewardButton");
    _collectDoubleRewardAdButton = Bind<Button>(root, "CollectDoubleRewardAdButton");
    // The group sits on the same node as the button bound above, so the plain button can be faded
    // by alpha while its node stays active.
    _collectRewardGroup = Bind<CanvasGroup>(root, "CollectDailyRewardButton");
    _collectDoubleRewardGroup = Bind<CanvasGroup>(root, "CollectDoubleRewardAdButton");
    for (auto& star : Bind<Node>(root, "_stars")->Children()) _stars.push_back(star.get());
    _giftBoxImageImageRT = Bind<Node>(root, "_giftBoxImageImageRT");
    _rewardCollectionPanelBulbImage = Bind<Node>(root, "_rewardCollectionPanelBulbImage");
    _videoImage = Bind<Node>(root, "_videoImage");
    _rewardAnimObj = Bind<Node>(root, "_rewardAnimObj");
    _finalDayRewardAnimator = Bind<FrameAnimation>(root, "_rewardAnimObj");
    _popupBackgroundAnimationOne = Bind<Node>(root, "_popupBackgroundAnimationOne");
    _popupBackgroundAnimationTwo = Bind<Node>(root, "_popupBackgroundAnimationTwo");
    _videoButtonGlow = Bind<Node>(root, "_videoButtonGlow");
    _finalRewardStars = Bind<Node>(root, "_finalRewardStars");
    _bulbIconTemplate = Bind<Node>(root, "_bulbIconTemplate");

    auto on = [&](const char* name, void (DailyRewardsController::*fn)()) { return BindClick(root, name, this, fn); };
    on("CollectDailyRewardButton", &DailyRewardsController::OnClick_CollectDailyRewardButton);
    on("CollectDoubleRewardAdButton", &DailyRewardsController::OnClick_CollectDoubleRewardAdButton);
    on("BackButton", &DailyRewardsController::OnClick_BackButton);
    on("LevelListButton", &DailyRewardsController::OnClick_LevelListButton);
    on("GetMoreBulbsFromAdButton", &DailyRewardsController::OnClick_GetMoreBulbsFromAdButton);
}

void DailyRewardsController::OnDestroy() {
    // A replaced calendar may be destroyed after the newer one has taken the pointer; the test
    // keeps the newer entry.
    if (_instance == this) _instance = nullptr;
}

void DailyRewardsController::Show() {
    // Set before the base call, so that an OnEnable raised from inside it already counts as an
    // opening.
    _shownOnce = true;
    UIBaseBox::Show();
}

void DailyRewardsController::OnEnable() {
    UIBaseBox::OnEnable();
    // Start screens are built active once before anyone shows them: that is not an opening.
    if (_shownOnce) Opening();
}

// Brings the screen back to its first state, then works out the day. The order matters in the
// second half: the rollover is stored before the tiles are dressed and before the shake picks its
// tile, because both read the stored values.
void DailyRewardsController::Opening() {
    _leaving = false;
    _bulbCounterText->SetText(GlobalData::BulbCounter());
    _dailyRewardAmount = 0;
    _nextDayRewardText->SetAlpha(0);
    // The count panel and the video button start at nothing, since ClaimPopupEntrance grows them
    // into view.
    _rewardCountPanel->localScale = {0, 0};
    _collectDoubleRewardAdButton->GetNode()->localScale = {0, 0};
    // Starting point of the plain button's late slide, which moves this pivot to -1.5.
    _collectRewardButton->GetNode()->pivot.y = 0;
    _rewardDisplayPanel->SetActive(true);
    _rewardCollectionPanel->SetActive(false);
    ResetAnimations();
    StartBoxIdle();

    // Measured once per opening and kept, so later taps are judged by the same hours as the tiles
    // were. A screen left open past the 24th hour changes only when it is opened again.
    elapseTime = R::ElapsedHours(GlobalData::RewardClaimDateTime(), WallClock::Now());
    // For example, count 3 claimed 50 hours ago becomes count 0 with the claim date cleared. The
    // kept hours stay at 50, so tile 0 can be opened at once.
    R::CycleState s = R::Rollover(elapseTime, GlobalData::DailyRewardCount(), GlobalData::DailyGiftCollected());
    GlobalData::SetDailyGiftCollected(s.collected);
    GlobalData::SetDailyRewardCount(s.count);
    if (s.clearClaimDate) GlobalData::SetRewardClaimDateTime("");

    int count = GlobalData::DailyRewardCount();
    for (auto* tile : _dailyRewardsButtonControllerList) tile->Init(count, elapseTime);
    // Neither button takes clicks until the popup's entrance switches it on.
    SetClaimButtons(false);
    // Stopped first, so that a second opening cannot leave two shake loops on the tiles.
    _shake.Stop();
    if (elapseTime >= 24) _shake = RoutineRunner::Start(GetNode(), ShakeCurrentTile());
}

void DailyRewardsController::ResetAnimations() {
    _popupBackgroundAnimationOne->SetActive(false);
    _popupBackgroundAnimationTwo->SetActive(false);
    _videoButtonGlow->SetActive(false);
    _finalRewardStars->SetActive(false);
    _rewardAnimObj->SetActive(false);
    // SeventhDayReveal hides the box, so an opening has to bring it back.
    _giftBoxImageImageRT->SetActive(true);
    _collectRewardGroup->SetAlpha(0);
}

// Shakes today's tile until its handle is stopped, by the tap that opens the gift or by OnDisable;
// the loop has no end of its own. The tile is chosen once, and CurrentTile caps it at 6, so a
// count of 7 still gives a valid index.
Routine DailyRewardsController::ShakeCurrentTile() {
    Node* tile = _giftCollectionPanelTransformList[size_t(R::CurrentTile(GlobalData::DailyRewardCount()))];
    co_await Wait(0.5);
    for (;;) {
        _tweens.push_back(DOShakeAnchorPos(tile, 0.5f, Vec2{0, 30}, 10, 90, true));
        // A shake lasts 0.5 s of these 2.5, which leaves the tile at rest for two seconds.
        co_await Wait(2.5);
    }
}

void DailyRewardsController::StartBoxIdle() {
    // The box bobs (pivot y 0.5 -> 0.45 -> 0.5), the stars twinkle at the bottom, then a pause.
    auto seq = Sequence::Create();
    seq->Append(DOPivotY(_giftBoxImageImageRT, 0.45f, 0.35f));
    seq->Append(DOPivotY(_giftBoxImageImageRT, 0.5f, 0.35f));
    for (Node* star : _stars) {
        if (auto* t = star->GetComponent<Text>()) {
            auto fade = Sequence::Create();
            fade->Append(DOFade(t, 1.f, 0.5f));
            fade->Append(DOFade(t, 0.f, 0.5f));
            // 0.7 s is where the two bobs end (0.35 + 0.35). Inserting at a fixed time makes the
            // stars twinkle together; appending them would light them one after another.
            seq->Insert(0.7f, fade);
        }
    }
    seq->AppendInterval(1.5f);
    seq->SetLoops(-1, LoopType::Yoyo);
    // The sequence moves the box and several stars, so it is given one target and life token of
    // its own, those of the box.
    seq->SetTarget(_giftBoxImageImageRT, _giftBoxImageImageRT->LifeToken());
    _tweens.push_back(seq);
}

// Switches both buttons together. The entrance is the place where they come on separately.
void DailyRewardsController::SetClaimButtons(bool on) {
    _collectRewardButton->SetInteractable(on);
    _collectDoubleRewardAdButton->SetInteractable(on);
}

// Opens the gift only for the tile equal to the stored count, and only if 24 hours had passed at
// opening. Nothing is stored here: the tap just fixes the amount and swaps the panels, so a player
// who leaves from the popup without collecting still has the gift.
void DailyRewardsController::OnClick_DailyRewardButton(int day) {
    SoundManager::PlayClick();
    if (day == GlobalData::DailyRewardCount() && elapseTime >= 24) {
        _nextDayRewardText->SetAlpha(0);
        // A day past the end of the layout's list is worth 0 instead of reading outside the
        // vector.
        _dailyRewardAmount = size_t(day) < _dailyRewardAmountPerDayList.size() ? _dailyRewardAmountPerDayList[size_t(day)] : 0;
        _rewardAmountText->SetText("x" + std::to_string(_dailyRewardAmount));
        _rewardDisplayPanel->SetActive(false);
        _rewardCollectionPanel->SetActive(true);
        _shake.Stop();
        // Days count from 0, so this is tile 6, the seventh gift.
        if (day > 5) {
            SeventhDayReveal();
        } else {
            _bulbAndRewardTextCollectionPanel->SetActive(true);
            _finalDayRewardCollectionPanel->SetActive(false);
            ClaimPopupEntrance();
        }
        return;
    }
    // A claimed day fades the next-day text out. A later day, or today's tile before its time,
    // fades it in.
    _tweens.push_back(DOFade(_nextDayRewardText, day < GlobalData::DailyRewardCount() ? 0.f : 1.f, 0.25f));
}

// Grows the count panel and the video button in turn, each going to 1.15, back to 0.98 and then to
// 1, and starts the idle loops when they have settled. The tweens made in the callbacks also go
// into _tweens, because OnDisable must be able to kill those that began later.
void DailyRewardsController::ClaimPopupEntrance() {
    _popupBackgroundAnimationOne->SetActive(true);
    Node* panel = _rewardCountPanel;
    Node* video = _collectDoubleRewardAdButton->GetNode();
    auto seq = Sequence::Create();
    seq->Append(DOScale(panel, 1.15f, 0.2f)->SetEase(Ease::Linear)->OnComplete([this] {
        for (Node* n : {_rewardAmountText->GetNode(), _rewardCollectionPanelBulbImage}) {
            auto pop = Sequence::Create();
            pop->Append(DOScale(n, 1.15f, 0.25f));
            pop->Append(DOScale(n, 0.98f, 0.25f));
            pop->Append(DOScale(n, 1.f, 0.25f));
            _tweens.push_back(pop);
        }
    }));
    seq->Append(DOScale(video, 1.15f, 0.2f));
    seq->Append(DOScale(panel, 0.98f, 0.2f));
    seq->Append(DOScale(video, 0.98f, 0.2f));
    seq->Append(DOScale(panel, 1.f, 0.2f)->OnComplete([this] {
        _popupBackgroundAnimationOne->SetActive(false);
        _popupBackgroundAnimationTwo->SetActive(true);
        // FastBeyond360 lets -360 count as a whole turn of travel. The end angle looks like the
        // start, so restarting the loop every 12 s shows no jump.
        _tweens.push_back(DORotate(_popupBackgroundAnimationTwo, -360.f, 12.f, RotateMode::FastBeyond360)
                              ->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Restart));
    }));
    // Six steps of 0.2 s after the 0.9 s delay: the video button takes clicks about 2.1 s after
    // the entrance begins.
    seq->Append(DOScale(video, 1.f, 0.2f)->OnComplete([this] { _collectDoubleRewardAdButton->SetInteractable(true); }));
    seq->Append(DOScale(video, 0.9f, 0.95f)->OnComplete([this] {
        Node* bulb = _rewardCollectionPanelBulbImage;
        // These loops begin 2.15 s into the sequence (1.2 + 0.95). The pops on the same nodes ran
        // from 0.2 s to 0.95 s, so the two do not pull at one scale together.
        _tweens.push_back(DOScale(bulb, 1.15f, 1.f)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo));
        _tweens.push_back(DORotate(bulb, 15.5f, 1.f)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo));
        _tweens.push_back(DOScale(_rewardAmountText->GetNode(), 1.15f, 1.f)->SetDelay(0.25f)->SetEase(Ease::Linear)
                              ->SetLoops(-1, LoopType::Yoyo));
        _videoButtonGlow->SetActive(true);
    }));
    seq->Append(DOScale(video, 1.f, 0.5f)->OnComplete([this] {
        _tweens.push_back(DOPunchScale(_videoImage, Vec2{0.25f, 0.25f}, 0.5f, 6, 0.5f));
    }));
    seq->SetDelay(0.9f);
    // With the panel as target, the Tweens::Kill on that node in OnDisable applies to this
    // sequence too.
    seq->SetTarget(panel, panel->LifeToken());
    _tweens.push_back(seq);

    // The plain collect button arrives much later, so the doubled gift is the first choice.
    Node* collect = _collectRewardButton->GetNode();
    _tweens.push_back(DOFade(_collectRewardGroup, 1.f, 2.5f)->SetDelay(5.5f));
    // The plain button takes clicks at 5.5 + 0.95 = 6.45 s, while its fade runs on until 8 s. The
    // capture of the node is by value, as the callback runs long after this method has returned.
    _tweens.push_back(DOPivotY(collect, -1.5f, 0.95f)->SetDelay(5.5f)->OnComplete([this, collect] {
        _collectRewardButton->SetInteractable(true);
        _tweens.push_back(DOPivotY(collect, -1.35f, 0.95f));
    }));
}

void DailyRewardsController::SeventhDayReveal() {
    _rewardCountPanel->localScale = {1, 1};
    _bulbAndRewardTextCollectionPanel->SetActive(false);
    _finalDayRewardCollectionPanel->SetActive(true);
    _giftBoxImageImageRT->SetActive(false);
    _rewardAnimObj->SetActive(true);
    if (auto* observer = _rewardAnimObj->GetComponent<AnimationAlertObserver>()) {
        // Set before Play, so the end of the animation finds its handler. The action hides the
        // animated box, swaps the final-day panel for the normal one and only then starts the
        // entrance.
        observer->onAnimationCompleteAction = [this] {
            _finalDayRewardAnimator->Stop();
            _rewardAnimObj->SetActive(false);
            _bulbAndRewardTextCollectionPanel->SetActive(true);
            _finalDayRewardCollectionPanel->SetActive(false);
            ClaimPopupEntrance();
            _finalRewardStars->SetActive(false);
        };
    }
    _finalDayRewardAnimator->Play("reward");
    // The node is passed as a parameter and not captured: a coroutine copies its parameters into
    // its own frame, while the captures of this temporary lambda would be gone after the first
    // wait.
    _starsDelay = RoutineRunner::Start(GetNode(), [](Node* stars) -> Routine {
        co_await Wait(1.85);
        stars->SetActive(true);
    }(_finalRewardStars));
}

// Moves the cycle on by one gift and starts the next 24 hours. Claiming tile 2 stores count 3 and
// collected 1, so tile 3 waits until the rollover resets the mark; claiming tile 6 stores count 7,
// which shows all tiles as collected. Saving is left to the caller.
void DailyRewardsController::RecordClaim() {
    GlobalData::SetDailyGiftCollected(1);
    GlobalData::SetDailyRewardCount(GlobalData::DailyRewardCount() + 1);
    GlobalData::SetRewardClaimDateTime(GlobalData::DateTimeToText(WallClock::Now()));
}

void DailyRewardsController::OnClick_CollectDailyRewardButton() {
    // Off before anything is paid, so a second tap cannot claim the same day again.
    SetClaimButtons(false);
    SoundManager::PlayClick();
    {
        PreferenceBatch batch;  // the gift and its record land in one write
        RecordClaim();
        AdManager::CreditBulbs(_dailyRewardAmount);
        GlobalData::Prefs().Save();
    }
    // The bulbs are already credited and saved at this point, so the flight is only for show and
    // cutting it short costs the player nothing.
    _claim = RoutineRunner::Start(GetNode(), FinishClaim(_collectRewardButton->GetNode(), true));
}

void DailyRewardsController::OnClick_CollectDoubleRewardAdButton() {
    SetClaimButtons(false);
    SoundManager::PlayClick();
    // A day worth 5 asks for 10. The claim itself is recorded only in the reward handler below, so
    // without that event the day stays unclaimed.
    AdManager::ShowRewarded(2 * _dailyRewardAmount);
    // The handlers may outlive the screen. They hold this token and test it before they touch any
    // member through the raw pointer.
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardedAdFailedToDisplay.Subscribe([this, life] {
        // No video was shown, so the player gets the choice back.
        if (!life.expired()) SetClaimButtons(true);
    });
    AdManager::RewardAdUpdate.Subscribe([this, life] {
        if (life.expired()) return;
        RecordClaim();
        GlobalData::Prefs().Save();
        PlayServices::Log("c_rewarded_DailyGift_DoubleReward");
        // The claim is recorded even when the screen is hidden by now; only the flight needs it to
        // be active.
        if (GetNode()->ActiveInHierarchy())
            _claim = RoutineRunner::Start(GetNode(), FinishClaim(_collectDoubleRewardAdButton->GetNode(), false));
    });
}

// Closing steps shared by both collect buttons: fly the bulbs, wait, settle the counter and leave.
// The credit flag decides only whether the sound is played here; it pays nothing.
Routine DailyRewardsController::FinishClaim(Node* from, bool credit) {
    if (credit) SoundManager::Play(_coinsCollectionSound);
    BulbFlight flight;
    flight.parent = from;
    flight.iconTemplate = _bulbIconTemplate;
    flight.counter = _bulbCounterText;
    flight.start = from->WorldPosition();
    // The doubled gift flies the day's amount too: the counter climbs from balance - amount.
    flight.amount = _dailyRewardAmount;
    flight.scatter = [] { return BulbFlight::InsideCircle(150); };
    flight.settle = 0;
    co_await BulbFlight::Run(flight);
    co_await Wait(1.5);
    // Switched off again because the entrance may have enabled a button in the meantime: the plain
    // one comes on by itself at 6.45 s, even if the video button was pressed before that.
    SetClaimButtons(false);
    // The stored balance has the last word over whatever number the flight left in the counter.
    if (_bulbCounterText->GetText() != GlobalData::BulbCounter()) _bulbCounterText->SetText(GlobalData::BulbCounter());
    co_await Wait(1.0);
    StopShine();
    _rewardDisplayPanel->SetActive(true);
    _rewardCollectionPanel->SetActive(false);
    Leave();
}

void DailyRewardsController::StopShine() {
    Tweens::Kill(_videoImage);
    // A punch that is cut short leaves the icon at an odd size.
    _videoImage->localScale = {1, 1};
}

// Opened from the home screen, the calendar goes back there: the level end would count a level
// that was not played. Otherwise it goes on to the level end, as after a solved level.
void DailyRewardsController::Leave() {
    // The back key, the back button and the end of FinishClaim can all ask to leave. The first one
    // wins until the next opening, so the level end is not set up twice.
    if (_leaving) return;
    _leaving = true;
    UIBaseBox* prev = prevBox();
    if (prev && prev->GetNode()->Name() == GameScreenInstanceName(GameScreen::MainMenu)) {
        Back();
        return;
    }
    ShowPanel(GameScreen::LevelEnd);
    PlayServices::InitLevelEnd(true);
}

void DailyRewardsController::OnClick_BackButton() {
    SoundManager::PlayClick();
    StopShine();
    Leave();
}

void DailyRewardsController::OnClick_LevelListButton() {
    SoundManager::PlayClick();
    StopShine();
    // Goes to the level list directly, without Leave, so no level end is prepared.
    ShowPanel(GameScreen::LevelsMenu);
}

void DailyRewardsController::OnClick_GetMoreBulbsFromAdButton() {
    SoundManager::PlayClick();
    PlayServices::Log("c_rewarded_shop");
    ShowPanel(GameScreen::ShopMenu);
}

void DailyRewardsController::Update() {
    if (Input::GetKeyDown(Key::Back) && UIManager::Instance() && !UIManager::Instance()->HasOpenPopup()) {
        StopShine();
        Leave();
    }
}

void DailyRewardsController::OnDisable() {
    // Routines stop before the tweens are killed, because the shake loop is itself a source of new
    // tweens.
    _shake.Stop();
    _starsDelay.Stop();
    for (auto& t : _tweens)
        if (t) t->Kill();
    _tweens.clear();
    for (auto* tile : _dailyRewardsButtonControllerList) {
        tile->StopAnimations();
    }
    for (size_t i = 0; i < _giftCollectionPanelTransformList.size() && i < _tileHome.size(); ++i)
        _giftCollectionPanelTransformList[i]->anchoredPosition = _tileHome[i];  // a cut shake ends at home
    // Kills by target whatever still runs on the popup's animated nodes, so nothing writes to them
    // after the resets below.
    for (Node* n : {_collectRewardButton->GetNode(), _collectDoubleRewardAdButton->GetNode(), _rewardCountPanel,
                    _rewardAmountText->GetNode(), _rewardCollectionPanelBulbImage})
        Tweens::Kill(n);
    // The killed loops stop in mid-swing, and Opening does not set the rotation or the scales of
    // the bulb and the amount text, so they are put back here.
    _rewardCollectionPanelBulbImage->rotation = 0;
    _rewardAmountText->GetNode()->localScale = {1, 1};
    _rewardCollectionPanelBulbImage->localScale = {1, 1};
    _collectRewardGroup->SetAlpha(0);
    _popupBackgroundAnimationOne->SetActive(false);
    _popupBackgroundAnimationTwo->SetActive(false);
    _videoButtonGlow->SetActive(false);
}

}  // namespace lx
