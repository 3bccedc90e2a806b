/*
 * Drives the daily challenge calendar: the screen itself, its day cells and its bonus slots. Cells
 * and slots redraw themselves from GlobalData whenever they are enabled, so switching the panel
 * that holds them off and on is enough to refresh the calendar. A tap on the playable day switches
 * the game mode and opens the main game. A claimed bonus is recorded first, and the screen
 * singleton then plays the bulb flight. When the countdown to the next day runs out, the cell
 * showing it moves the day on and asks the screen to redraw.
 */
#include "screens/daily/DailyChallengeMenuController.h"

#include <algorithm>

#include "ads/AdManager.h"
#include "flows/BulbFlight.h"
#include "flows/RewardFlows.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/ExtensionMethods.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

namespace {
constexpr const char* kTemplate = "DailyChallengeMenu";
// Read again on every call rather than cached, because the day can move on while the calendar is
// open.
int Today() { return GlobalData::PlayerCurrentDailyChallengeLevel(); }
}  // namespace

// ---- screen -----------------------------------------------------------------------------------

void DailyChallengeMenuController::Register() {
    // RejectUnknown comes last in each of these factories, once every key the component accepts
    // has been marked or read, so a stray key in the layout does not go unnoticed.
    ComponentRegistry::Register("DailyChallengeMenuController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<DailyChallengeMenuController>();
    });
    ComponentRegistry::Register("DailyChallengeMenuButtonsController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto c = std::make_unique<DailyChallengeMenuButtonsController>();
        // A cell without its own number falls back to day 1, so each cell in the layout needs a
        // distinct value.
        c->_dayLevel = props.Int("_dayLevel", 1);
        props.RejectUnknown();
        return c;
    });
    ComponentRegistry::Register("DailyChallengeMenuExtraButtonsController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto c = std::make_unique<DailyChallengeMenuExtraButtonsController>();
        c->_bonusForDayLevel = props.Int("_bonusForDayLevel", 5);
        props.RejectUnknown();
        return c;
    });
}

void DailyChallengeMenuController::Awake() {
    // The newest screen wins: an older instance has its node destroyed, and OnDestroy leaves the
    // pointer alone when it already belongs to the newer one.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    // The member's own value serves as the default, so a layout without this key still plays
    // "coins".
    _addCoinsSound = Layout::Values(kTemplate).String("_addCoinsSound", _addCoinsSound);
    _bulbCounterText = Bind<Text>(root, "_bulbCounterText");
    _timeRemainingText = Bind<Text>(root, "_timeRemainingText");
    _dcMenuPanelRectTransform = Bind<Node>(root, "_dcMenuPanelRectTransform");
    _bulbIconTemplate = Bind<Node>(root, "_bulbIconTemplate");
    // Only a pattern handed to the bulb flight, so it stays hidden on the screen itself.
    _bulbIconTemplate->SetActive(false);
    Bind<Button>(root, "CloseButton")->onClick.AddListener([this] { OnClick_CloseButton(); });
}

void DailyChallengeMenuController::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void DailyChallengeMenuController::Show() {
    _bulbCounterText->SetText(GlobalData::BulbCounter());
    // Starts hidden; a next-day cell that is counting down turns the line back on through
    // UpdateTimeLeft.
    EnableDisableTimeRemainingText(false, "");
    UIBaseBox::Show();
}

void DailyChallengeMenuController::OnEnable() {
    UIBaseBox::OnEnable();
    // Bulbs may have been earned or spent elsewhere since the screen was last enabled.
    _bulbCounterText->SetText(GlobalData::BulbCounter());
}

void DailyChallengeMenuController::RefreshDays() {
    // Next frame, outside the countdown that asked: every day cell and bonus slot re-reads the day.
    ExtensionMethods::WaitAndDo(GetNode(), 0, [this] {
        EnableDisableTimeRemainingText(false, "");
        // Off and on again makes the cells below run OnDisable and OnEnable. OnDisable stops a
        // cell's countdown, which is why this must not happen while that same countdown is still
        // executing.
        _dcMenuPanelRectTransform->SetActive(false);
        _dcMenuPanelRectTransform->SetActive(true);
    });
}

// With `state` false the text is left as it was and `timeRemaining` is ignored, so callers pass an
// empty string.
void DailyChallengeMenuController::EnableDisableTimeRemainingText(bool state, const std::string& timeRemaining) {
    _timeRemainingText->GetNode()->SetActive(state);
    if (state) _timeRemainingText->SetText("Next level available in " + timeRemaining);
}

// Display only: the claim has been recorded before this is called. On an inactive screen the
// flight is skipped and the counter jumps straight to the stored total.
void DailyChallengeMenuController::IncrementBulbs(Vec2 pos, Node* parentObj, bool rewardedAd) {
    if (GetNode()->ActiveInHierarchy()) RoutineRunner::Start(GetNode(), BulbCollectionAnimation(pos, parentObj, rewardedAd));
    else _bulbCounterText->SetText(GlobalData::BulbCounter());
}

Routine DailyChallengeMenuController::BulbCollectionAnimation(Vec2 pos, Node* parentObj, bool rewardedAd) {
    // A local of the coroutine, so it stays alive in the coroutine's frame until the awaited
    // flight has finished.
    BulbFlight flight;
    flight.parent = parentObj;
    flight.iconTemplate = _bulbIconTemplate;
    flight.counter = _bulbCounterText;
    flight.start = pos;
    // The same two constants are used when the bonuses are paid, which keeps the number shown in
    // flight equal to the number credited.
    flight.amount = rewardedAd ? GlobalData::DailyChallengeVideoRewardBulbs : GlobalData::DailyChallengeFreeRewardBulbs;
    // Sideways only: the x of a random point in the unit circle, times 100, adding up.
    flight.scatter = [] { return Vec2{BulbFlight::InsideCircle(100).x, 0}; };
    SoundManager::Play(_addCoinsSound);
    co_await BulbFlight::Run(flight);
}

void DailyChallengeMenuController::OnClick_CloseButton() {
    SoundManager::PlayClick();
    Back();
}

void DailyChallengeMenuController::Update() {
    // Back is ignored while a popup is open or an ad request is running, so the calendar cannot
    // close underneath either of them.
    if (Input::GetKeyDown(Key::Back) && UIManager::Instance() && !UIManager::Instance()->HasOpenPopup() &&
        !AdManager::RequestInProgress())
        OnClick_CloseButton();
}

// ---- day cell ---------------------------------------------------------------------------------

void DailyChallengeMenuButtonsController::Awake() {
    Node* n = GetNode();
    _dayChallengeButton = n->GetComponent<Button>();
    _levelText = Bind<Text>(n, "_levelText");
    _dailyChallengeCompletedImage = Bind<Node>(n, "_dailyChallengeCompletedImage");
    _dailyChallengePlayImage = Bind<Node>(n, "_dailyChallengePlayImage");
    _dailyChallengeLockedImage = Bind<Node>(n, "_dailyChallengeLockedImage");
    _dailyChallengeNextDayImage = Bind<Node>(n, "_dailyChallengeNextDayImage");
    // The listener stays attached for the cell's whole life; `_playable`, set by Init, decides
    // whether a tap does anything.
    if (_dayChallengeButton)
        _dayChallengeButton->onClick.AddListener([this] {
            if (_playable) OnClick_DCMenuButton();
        });
}

void DailyChallengeMenuButtonsController::OnEnable() {
    // Init only switches on the image it needs and hides the text of locked days, so everything
    // has to return to this neutral state first.
    for (Node* p : {_dailyChallengeCompletedImage, _dailyChallengePlayImage, _dailyChallengeLockedImage, _dailyChallengeNextDayImage})
        p->SetActive(false);
    _levelText->GetNode()->SetActive(true);
    Init();
}

// A hidden cell must not keep ticking or write to the screen's time line; OnEnable starts a new
// countdown if one is still due.
void DailyChallengeMenuButtonsController::OnDisable() { _countdown.Stop(); }

// Picks one look from the cell's day D and the current day L. With L = 7 solved, days 1 to 6 and 7
// show as completed, 8 counts down and 9 onwards are locked. With L = 7 unsolved, 7 is playable
// and 8 is locked as well. Expects the neutral state that OnEnable sets up.
void DailyChallengeMenuButtonsController::Init() {
    _playable = false;
    // Stopping first means a repeated Init never leaves two countdowns running for one cell.
    _countdown.Stop();
    const int L = Today(), D = _dayLevel;
    const bool todayDone = GlobalData::GetDailyChallengeLevelCompleted(L);
    if (D == L) {
        if (todayDone) {
            _dailyChallengeCompletedImage->SetActive(true);
        } else {
            _dailyChallengePlayImage->SetActive(true);
            _playable = true;
        }
        _levelText->SetText("Day " + std::to_string(D));
    } else if (D == L + 1) {
        if (todayDone) {
            _dailyChallengeNextDayImage->SetActive(true);
            // The countdown writes the remaining time into `_levelText`, so this cell shows a time
            // instead of "Day 8".
            _countdown = RoutineRunner::Start(GetNode(), Countdown());
        } else {
            _dailyChallengeLockedImage->SetActive(true);
            _levelText->GetNode()->SetActive(false);
        }
    } else if (D > L + 1) {
        _dailyChallengeLockedImage->SetActive(true);
        _levelText->GetNode()->SetActive(false);
    } else {
        // A past day counts as done, solved or not.
        _dailyChallengeCompletedImage->SetActive(true);
        _levelText->SetText("Day " + std::to_string(D));
    }
}

Routine DailyChallengeMenuButtonsController::Countdown() {
    for (;;) {
        const double left = GlobalData::SecondsToNextDailyChallengeDay();
        if (left <= 0) {
            // The next day opened while the calendar is shown: move to it as a start-up would and
            // redraw the days, rather than counting on below zero until the game is restarted.
            if (auto* ui = UIManager::Instance()) ui->ShowDailyChallenge();
            if (auto* screen = DailyChallengeMenuController::Instance()) screen->RefreshDays();
            co_return;
        }
        UpdateTimeLeft();
        // Refreshes once a minute, and sooner at the end so the change of day is not missed by up
        // to a minute: 150 seconds left gives waits of 60, 60 and 30.
        co_await Wait(std::min(60.0, left));
    }
}

void DailyChallengeMenuButtonsController::UpdateTimeLeft() {
    std::string t = GlobalData::TimeToNextDailyChallenge();
    _levelText->SetText(t);
    // The screen's line repeats the cell's own text, so both always come from the same reading of
    // the clock.
    if (auto* screen = DailyChallengeMenuController::Instance()) screen->EnableDisableTimeRemainingText(true, t);
}

void DailyChallengeMenuButtonsController::OnClick_DCMenuButton() {
    if (GlobalData::CurrentGameMode == GameModes::HardLevelsRewarded) {
        // Leaving a rewarded hard level for the daily puzzle abandons it.
        GlobalData::SetRewardedHardLevelToShow(GlobalData::GetNextRewardedHardLevelToShow());
        GlobalData::SetCurrentRewardedHardLevel(-1);
    }
    // Set after the check above, which needs to see the mode being left, and before the main game
    // is shown.
    GlobalData::CurrentGameMode = GameModes::DailyChallengeSet;
    RewardFlows::Show(GameScreen::MainGame);
}

// ---- bonus slot -------------------------------------------------------------------------------

void DailyChallengeMenuExtraButtonsController::Awake() {
    Node* n = GetNode();
    _freeRewardButton = Bind<Button>(n, "FreeRewardButton");
    _freeRewardLocked = Bind<Node>(n, "_freeRewardLocked");
    _freeRewardUnlocked = Bind<Node>(n, "_freeRewardUnlocked");
    _freeRewardClaimed = Bind<Node>(n, "_freeRewardClaimed");
    _videoRewardButton = Bind<Button>(n, "VideoRewardButton");
    _videoRewardLocked = Bind<Node>(n, "_videoRewardLocked");
    _videoRewardUnlocked = Bind<Node>(n, "_videoRewardUnlocked");
    _videoRewardClaimed = Bind<Node>(n, "_videoRewardClaimed");
    // As with the day cells, the listeners are permanent and the two tap flags open or close them.
    _freeRewardButton->onClick.AddListener([this] {
        if (_freeTap) FreeRewardClaim();
    });
    _videoRewardButton->onClick.AddListener([this] {
        if (_videoTap) VideoRewardClaim();
    });
}

void DailyChallengeMenuExtraButtonsController::OnEnable() {
    // Must run before Init, which only switches nodes and taps on; otherwise an earlier look would
    // stay visible beside the new one.
    PreInitState();
    Init();
}

void DailyChallengeMenuExtraButtonsController::PreInitState() {
    _freeTap = _videoTap = false;
    for (Node* n : {_freeRewardLocked, _freeRewardUnlocked, _freeRewardClaimed, _videoRewardLocked, _videoRewardUnlocked,
                    _videoRewardClaimed})
        n->SetActive(false);
}

// Free and video rewards are judged separately, so one can be claimed while the other is still
// open. For a slot on day 5: on day 3 both are locked; on day 5 they stay locked until the puzzle
// is solved. If day 5 passes unsolved, the locks remain on day 8 too.
void DailyChallengeMenuExtraButtonsController::Init() {
    const int B = _bonusForDayLevel;
    if (Today() < B) {
        _freeRewardLocked->SetActive(true);
        _videoRewardLocked->SetActive(true);
        return;
    }
    const bool solved = GlobalData::GetDailyChallengeLevelCompleted(B);
    // Claimed is tested before solved, because a claimed slot belongs to a solved day and would
    // otherwise open again.
    if (GlobalData::GetDailyChallengeFreeRewardCompleted(B)) {
        _freeRewardClaimed->SetActive(true);
    } else if (solved) {
        _freeRewardUnlocked->SetActive(true);
        _freeTap = true;
    } else {
        _freeRewardLocked->SetActive(true);
    }
    if (GlobalData::GetDailyChallengeVideoRewardCompleted(B)) {
        _videoRewardClaimed->SetActive(true);
    } else if (solved) {
        _videoRewardUnlocked->SetActive(true);
        _videoTap = true;
    } else {
        _videoRewardLocked->SetActive(true);
    }
}

void DailyChallengeMenuExtraButtonsController::FreeRewardClaim() {
    SoundManager::PlayClick();
    {
        PreferenceBatch batch;  // the bonus and its record land in one write
        AdManager::CreditBulbs(GlobalData::DailyChallengeFreeRewardBulbs);
        GlobalData::SetDailyChallengeFreeRewardCompleted(_bonusForDayLevel);
        GlobalData::Prefs().Save();
    }
    // Runs after the bulbs are credited, so the counter already has the new total to show if no
    // flight is played.
    if (auto* screen = DailyChallengeMenuController::Instance())
        screen->IncrementBulbs(_freeRewardUnlocked->WorldPosition(), screen->GetNode(), false);
    // Closes the slot to further taps at once; from the next OnEnable on, the saved record keeps
    // it closed.
    _freeTap = false;
    _freeRewardUnlocked->SetActive(false);
    _freeRewardClaimed->SetActive(true);
}

// The slot is spent only when the video pays: a video that fails or is closed early leaves it
// open for another try (the tap is off while the video is on).
void DailyChallengeMenuExtraButtonsController::VideoRewardClaim() {
    SoundManager::PlayClick();
    // Leaves before the tap is switched off, so the player can try again once ads are ready.
    if (!AdManager::IsInitialized()) return;
    _videoTap = false;
    // The ad callbacks can fire after this cell is gone. They hold only a weak token and test it
    // before touching any member, since the captured `this` would then dangle.
    std::weak_ptr<void> life = GetNode()->LifeToken();
    // The amount goes to the ad call; the handler below does not credit bulbs itself but records
    // the claim and updates the slot.
    AdManager::ShowRewarded(GlobalData::DailyChallengeVideoRewardBulbs);
    AdManager::RewardAdUpdate.Subscribe([this, life] {
        if (life.expired()) return;
        GlobalData::SetDailyChallengeVideoRewardCompleted(_bonusForDayLevel);
        GlobalData::Prefs().Save();
        _videoRewardUnlocked->SetActive(false);
        _videoRewardClaimed->SetActive(true);
        if (auto* screen = DailyChallengeMenuController::Instance())
            screen->IncrementBulbs(_videoRewardUnlocked->WorldPosition(), screen->GetNode(), true);
    });
    auto reopen = [this, life] {
        // Closing a video that has already paid also lands here, so the saved record is checked to
        // keep a claimed slot from opening again.
        if (!life.expired() && !GlobalData::GetDailyChallengeVideoRewardCompleted(_bonusForDayLevel)) _videoTap = true;
    };
    AdManager::RewardedAdFailedToDisplay.Subscribe(reopen);
    AdManager::RewardedAdDismissedEvent.Subscribe(reopen);
}

}  // namespace lx
