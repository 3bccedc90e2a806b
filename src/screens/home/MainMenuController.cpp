/*
 * Runs the home screen: counters, mode buttons with their locks, the daily challenge card, the
 * leaderboard button, a one-time tutorial message and the quit prompt. MainMenuRules supplies the
 * table of mode rows and the decisions, while the controller binds one RowParts per row and
 * applies the results to the scene. Showing the screen redraws texts and locks; enabling it
 * refreshes the daily card and the leaderboard button. A tap on a mode settles any rewarded hard
 * level still in progress, plays the unlock sequence if that mode is freshly opened, and then
 * shows the main game with CurrentGameMode already set.
 */
#include "screens/home/MainMenuController.h"

#include <algorithm>
#include <exception>

#include "online/BackendConnectionController.h"
#include "platform/App.h"
#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Ease.h"
#include "platform/ExtensionMethods.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Sequence.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"
#include "screens/home/MainMenuRules.h"
#include "services/AnalyticsManager.h"
#include "state/GlobalData.h"
#include "ui/GeneralPopupController.h"
#include "ui/LoadingScreenController.h"
#include "ui/ShowHintDialog.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

namespace {

using M = GameModes;
using G = GlobalData;
constexpr const char* kTemplate = "MainMenu";

// Does nothing when there is no UIManager, so the button handlers can call it without a check of
// their own.
void ShowPanel(GameScreen s) {
    if (auto* ui = UIManager::Instance()) ui->ShowUIPanel(s);
}

// False also when there is no UIManager at all.
bool Registered(GameScreen s) {
    auto* ui = UIManager::Instance();
    return ui && ui->GetScreenIndex(s) >= 0;
}

// An analytics failure is logged and swallowed, so it cannot stop the button handler that reports
// the event before opening a screen.
void LogEvent(const std::string& name) {
    try {
        AnalyticsManager::LogEvent(name);
    } catch (const std::exception& e) {
        LogError() << "home: analytics event " << name << " failed: " << e.what();
    }
}

std::string Capitalised(std::string s) {
    // The cast matters because std::toupper is undefined for negative values, which a plain char
    // may hold.
    if (!s.empty()) s[0] = char(std::toupper((unsigned char)s[0]));
    return s;
}

// For parts a layout may leave out: returns null when the node, or the component on it, is
// missing, and the caller has to check for that.
template <class T> T* Optional(Node* root, const std::string& name) {
    Node* n = root->FindDeep(name);
    if (!n) return nullptr;
    if constexpr (std::is_same_v<T, Node>) return n;
    else return n->GetComponent<T>();
}

// Accepts null, so rows without lock parts can go through the same code as rows that have them.
void SetShown(Node* n, bool on) {
    if (n) n->SetActive(on);
}
void SetShown(Text* t, bool on) {
    if (t) t->GetNode()->SetActive(on);
}
// The progress text and the pill around it change together; otherwise an empty pill would stay on
// the card.
void SetProgressShown(const MainMenuController::RowParts& p, bool on) {
    SetShown(p.progress, on);
    SetShown(p.progressPill, on);
}

}  // namespace

void MainMenuController::Register() {
    ComponentRegistry::Register("MainMenuController", [](const nlohmann::json& json) {
        LayoutProps props(json);
        props.MarkUsed("type");
        auto c = std::make_unique<MainMenuController>();
        props.RejectUnknown();
        return c;
    });
}

// ---------------------------------------------------------------------------------------------
// Binding

void MainMenuController::Awake() {
    // A newly created home screen replaces an older one. OnDestroy clears the pointer only if it
    // still refers to the object being destroyed, so the old screen's end does not wipe out the
    // new entry.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    mainMenuRectTransform = root;
    // Without this key the name stays empty, and Show then leaves the music as it is.
    _backgroundMusic = Layout::Values(kTemplate).String("_backgroundMusic", "");

    _bulbCounter = Bind<Text>(root, "_bulbCounter");
    _starCounterTextTMP = Bind<Text>(root, "_starCounterTextTMP");
    totalLevelsPlayedTxt = Bind<Text>(root, "totalLevelsPlayedTxt");
    totalMoreLevelsPlayedTxt = Bind<Text>(root, "totalMoreLevelsPlayedTxt");
    _dailyChallengeActivePanel = Bind<Node>(root, "_dailyChallengeActivePanel");
    _dailyChallengeLockedPanel = Bind<Node>(root, "_dailyChallengeLockedPanel");
    _playDailyChallengeButtonTextTMP = Bind<Text>(root, "_playDailyChallengeButtonTextTMP");
    _dailyChallengeLockedTextTMP = Bind<Text>(root, "_dailyChallengeLockedTextTMP");
    _leaderboardLockedButtonImage = Bind<Node>(root, "_leaderboardLockedButtonImage");
    _leaderboardButtonImageGO = Bind<Node>(root, "LeaderboardButton");
    _leaderboardBackgroundImageGO = Bind<Node>(root, "_leaderboardBackgroundImageGO");
    _leaderboardTutorialCanvas = Bind<Node>(root, "_leaderboardTutorialCanvas");
    _unlockInputBlocker = Bind<Node>(root, "_unlockInputBlocker");
    _unlockInputBlocker->SetActive(false);

    _rows.clear();
    for (const MainMenuRules::ModeRow& row : MainMenuRules::Rows()) {
        RowParts p;
        // Only a pointer is kept, so the table behind Rows() has to outlive this screen and must
        // not be rebuilt.
        p.row = &row;
        std::string k = row.key;
        p.button = Bind<Node>(root, row.button);
        p.buttonComponent = Bind<Button>(root, row.button);
        // Node names are built from the row's key. A key "abc" binds "_abcButtonButtonTextTMP"
        // here and, for a row with a lock, "_sgAbcLockIdleAnim" below.
        p.progress = Bind<Text>(root, "_" + k + "ButtonButtonTextTMP");
        p.progressPill = p.button->Find("ProgressPill");
        // A row with a `pending` function is one that can be locked. All other rows keep null lock
        // parts, so code using them tests `pending` or `lock` first.
        if (row.pending) {
            p.locked = Bind<Text>(root, "_" + k + "ButtonLockedButtonTextTMP");
            p.grey = Bind<Node>(root, "_" + k + "LockedButtonGreyImage");
            p.lock = Bind<Node>(root, "_" + k + "ButtonLockImage");
            p.idleGlow = Bind<Node>(root, "_sg" + Capitalised(k) + "LockIdleAnim");
            p.openGlow = Bind<Node>(root, "_sg" + Capitalised(k) + "LockOpenAnim");
            p.shine = Optional<Node>(root, "_" + k + "ButtonShine");
            p.idleGlow->SetActive(false);
            p.openGlow->SetActive(false);
            if (p.shine) p.shine->SetActive(false);
        }
        _rows.push_back(p);
    }

    auto on = [&](const std::string& name, std::function<void()> fn) {
        Bind<Button>(root, name)->onClick.AddListener(std::move(fn));
    };
    on("PlayLexorraButton", [this] { OnClick_PlayLexorraButton(); });
    on("DingbatsButton", [this] { OnClick_DingbatsButton(); });
    on("WordPetalsButton", [this] { OnClick_WordPetalsButton(); });
    on("HardLevelNonRewardedButton", [this] { OnClick_HardLevelNonRewardedButton(); });
    on("ExtremeLevelsButton", [this] { OnClick_ExtremeLevelsButton(); });
    // Rows with a negative challengeSet belong to no set and get their handlers by name above. The
    // set is captured by value, so the listener does not depend on the loop variable.
    for (const MainMenuRules::ModeRow& row : MainMenuRules::Rows())
        if (row.challengeSet >= 0)
            on(row.button, [this, set = ChallengeSets(row.challengeSet)] { OnClick_ChallengeButton(set); });
    on("SettingsButton", [this] { OnClick_SettingsButton(); });
    on("DailyRewardButton", [this] { OnClick_DailyRewardButton(); });
    on("WheelRewardButton", [this] { OnClick_WheelRewardButton(); });
    on("PlayDailyChallengeButton", [this] { OnClick_PlayDailyChallengeButton(); });
    on("ShopButton", [this] { OnClick_ShopButton(); });
    on("LeaderboardButton", [this] { OnClick_LeaderboardButton(); });
    on("MainMenuHomeButton", [this] { OnClick_MainMenuHomeButton(); });

    // Neutral start: OnEnable decides which of these are shown.
    _leaderboardBackgroundImageGO->SetActive(false);
    _dailyChallengeActivePanel->SetActive(false);
    _dailyChallengeLockedPanel->SetActive(false);
}

void MainMenuController::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

// Returns null for a mode without a row. The pointer leads into `_rows`, so it is valid only until
// that vector is filled again, which happens in Awake alone.
MainMenuController::RowParts* MainMenuController::Parts(GameModes mode) {
    for (RowParts& p : _rows)
        if (p.row->mode == mode) return &p;
    return nullptr;
}

const MainMenuController::RowParts* MainMenuController::PartsOf(GameModes mode) const {
    // Casting const away is harmless here because Parts only searches and changes nothing.
    return const_cast<MainMenuController*>(this)->Parts(mode);
}

// ---------------------------------------------------------------------------------------------
// Showing

void MainMenuController::Show() {
    if (auto* sound = SoundManager::Instance(); sound && !_backgroundMusic.empty())
        sound->PlayMusic(_backgroundMusic, true);
    RefreshCounters();
    // Has to run before SetChallengeButtons, which replaces the progress text of a pending extreme
    // row with its pending text.
    SetChallengeTexts();
    SetChallengeButtons();
    // A sequence cut short (the app left mid-way) must not leave a mode button dead.
    for (RowParts& p : _rows) p.buttonComponent->SetInteractable(true);
    UIBaseBox::Show();
}

void MainMenuController::RefreshCounters() {
    _bulbCounter->SetText(G::BulbCounter());
    _starCounterTextTMP->SetText(std::to_string(G::PlayerTotalNumberOfStars()));
}

void MainMenuController::OnEnable() {
    UIBaseBox::OnEnable();
    // Back may open the quit prompt again, even if the screen was left while an earlier prompt had
    // it switched off.
    _processing = true;
    _unlockInputBlocker->SetActive(false);  // a sequence cut short by leaving ends here
    if (_bulbCounter->GetText() != G::BulbCounter()) _bulbCounter->SetText(G::BulbCounter());
    CheckDailyChallengePanels();
    SetLeaderboardButton();
    // The message is for players past level 2: a stored level of "3" qualifies, "2" does not. The
    // flag is set only when the popup is answered, so an unanswered message returns the next time
    // home is enabled.
    if (G::ParseIntLenient(G::PlayerLexorraLevel()) > 2 && !G::MainMenuTutorialCompleted())
        RoutineRunner::Start(GetNode(), TutorialStep());
}

// The countdown would otherwise go on writing to a hidden card; OnEnable starts it again through
// CheckDailyChallengePanels.
void MainMenuController::OnDisable() { _dailyTimer.Stop(); }

void MainMenuController::SetChallengeTexts() {
    for (RowParts& p : _rows) p.progress->SetText(MainMenuRules::ProgressText(*p.row));
    totalLevelsPlayedTxt->SetText(MainMenuRules::TotalLevelsPlayedText(G::GrandTotalOfLevelsPlayed()));
    totalMoreLevelsPlayedTxt->SetText(MainMenuRules::TotalMoreLevelsPlayedText());
}

// Sets the locked or open look of each row that can be locked. A pending row gets the grey cover,
// the lock and the idle animation; an open one shows its progress. Safe to repeat, as the idle
// animation clears its old tweens before starting.
void MainMenuController::SetChallengeButtons() {
    for (RowParts& p : _rows) {
        if (!p.row->pending) continue;  // Play, Hard levels and the animal set keep their look
        bool pending = p.row->pending() != 0;
        bool extreme = p.row->mode == M::ExtremeChallenge;
        // This setting opens only the extreme row; the others depend on their own pending state
        // alone.
        if (extreme && G::UnlockAllChallenges()) pending = false;
        if (pending) {
            // The extreme row shows its pending text in the progress label, inside the pill, while
            // other rows hide that label and use the separate locked one.
            if (extreme) {
                SetProgressShown(p, true);
                p.progress->SetText(p.row->pendingText);
                SetShown(p.locked, false);
            } else {
                SetProgressShown(p, false);
                SetShown(p.locked, true);
                p.locked->SetText(p.row->pendingText);
            }
            SetShown(p.grey, true);
            SetShown(p.lock, true);
            ShowUnlockIdleAnimations(p.row->mode);
        } else {
            SetProgressShown(p, true);
            SetShown(p.grey, false);
            SetShown(p.lock, false);
            SetShown(p.locked, false);
        }
    }
}

void MainMenuController::ShowUnlockIdleAnimations(GameModes gameModeOpened) {
    RowParts* p = Parts(gameModeOpened);
    if (!p || !p->lock) return;
    p->idleGlow->SetActive(true);
    // Clears earlier loops and returns the lock to its rest pose. Without this, every Show would
    // add another endless pair of tweens, and they would start from a half-turned lock.
    StopLockAnimations(*p);
    // One second out and one back, without end: the scale swings between 1 and 1.1 while the
    // rotation swings between 0 and -8.5.
    DOScale(p->lock, 1.1f, 1.0f)->SetLoops(-1, LoopType::Yoyo);
    DORotate(p->lock, -8.5f, 1.0f)->SetLoops(-1, LoopType::Yoyo);
}

void MainMenuController::StopLockAnimations(RowParts& p) {
    Tweens::Kill(p.lock);
    p.lock->localScale = {1, 1};
    p.lock->rotation = 0;
    // The pose is written straight into the node's fields, so the scene has to be told that it
    // changed.
    Node::MarkSceneDirty();
}

// ---------------------------------------------------------------------------------------------
// Mode buttons

void MainMenuController::ApplyPlayButtonModeRule() {
    if (G::CurrentGameMode == M::Lexorra) {
        G::SetPlayerCurrentLexorraLevel(G::PlayerLexorraLevel());
        G::ChangeToHigherLevel = 1;
    } else if (G::CurrentGameMode != M::HardLevelsRewarded) {
        G::CurrentGameMode = M::Lexorra;  // a pending rewarded hard level stays current
    }
}

// Choosing another mode gives up a rewarded hard level in progress: the current one is cleared to
// -1 and the offer moves to the next. It reads CurrentGameMode, so it must be called before that
// is overwritten; called too late, it would do nothing.
void MainMenuController::AbandonPendingRewardedHardLevel() {
    if (G::CurrentGameMode != M::HardLevelsRewarded) return;
    G::SetCurrentRewardedHardLevel(-1);
    G::SetRewardedHardLevelToShow(G::GetNextRewardedHardLevelToShow());
}

void MainMenuController::PlayMode(GameModes mode) {
    // The mode is set first because the main game is opened right after it.
    G::CurrentGameMode = mode;
    ShowPanel(GameScreen::MainGame);
}

void MainMenuController::OnClick_PlayLexorraButton() {
    SoundManager::PlayClick();
    // Unlike the other mode buttons, Play does not abandon a rewarded hard level but continues it.
    ApplyPlayButtonModeRule();
    ShowPanel(GameScreen::MainGame);
}

void MainMenuController::OnClick_HardLevelNonRewardedButton() {
    SoundManager::PlayClick();
    AbandonPendingRewardedHardLevel();
    PlayMode(M::HardLevelsNonRewarded);
}

void MainMenuController::OnClick_DingbatsButton() { OnClick_ModeWithUnlock(M::Dingbats); }
void MainMenuController::OnClick_WordPetalsButton() { OnClick_ModeWithUnlock(M::WordPetals); }
void MainMenuController::OnClick_ExtremeLevelsButton() { OnClick_ModeWithUnlock(M::ExtremeChallenge); }

// Shared by the three modes that have a lock but belong to no challenge set. The mode must have a
// row with a `pending` function, since neither is checked here.
void MainMenuController::OnClick_ModeWithUnlock(GameModes mode) {
    SoundManager::PlayClick();
    AbandonPendingRewardedHardLevel();
    RowParts& p = *Parts(mode);
    // Switched off before anything else, so a second tap cannot start a second unlock sequence for
    // the same row.
    p.buttonComponent->SetInteractable(false);
    if (p.row->pending()) {
        // The idle swing has to end before the sequence animates the same lock, or both would
        // fight over its scale and rotation.
        p.grey->SetActive(false);
        StopLockAnimations(p);
        RoutineRunner::Start(GetNode(), UnlockSequence(mode));
    } else {
        p.buttonComponent->SetInteractable(true);
        PlayMode(mode);
    }
}

void MainMenuController::OnClick_ChallengeButton(ChallengeSets challengeSetSelected) {
    SoundManager::PlayClick();
    AbandonPendingRewardedHardLevel();
    const MainMenuRules::ModeRow* row = nullptr;
    for (const auto& r : MainMenuRules::Rows())
        if (r.challengeSet == int(challengeSetSelected)) row = &r;
    // An unknown set leaves the game mode as it was.
    if (!row) return;
    G::CurrentGameMode = row->mode;
    // Covers the set buttons together, so another set cannot be tapped while one is being
    // unlocked.
    auto setButtonsTappable = [this](bool on) {
        for (RowParts& p : _rows)
            if (p.row->challengeSet > 0) p.buttonComponent->SetInteractable(on);
    };
    setButtonsTappable(false);
    // Read after the mode has been changed above. A set value without a name is logged as
    // "c_PlayChallenge_-1_FromHomeScreen".
    std::string_view chosen = EnumName(ChallengeSets(G::CurrentChallengeSet()));
    LogEvent("c_PlayChallenge_" + (chosen.empty() ? std::string("-1") : std::string(chosen)) + "_FromHomeScreen");
    RowParts& p = *Parts(row->mode);
    // A set may have no lock at all, so the function itself is tested before it is called.
    if (row->pending && row->pending()) {
        p.grey->SetActive(false);
        StopLockAnimations(p);
        RoutineRunner::Start(GetNode(), UnlockSequence(row->mode));
    } else {
        // Given back before leaving, because no unlock sequence will run to do it.
        setButtonsTappable(true);
        ShowPanel(GameScreen::MainGame);
    }
}

// The same steps and timings for every row.
Routine MainMenuController::UnlockSequence(GameModes mode) {
    // Held across every wait below, which works because `_rows` is not refilled after Awake.
    RowParts* p = Parts(mode);
    if (!p || !p->lock) {
        ShowPanel(GameScreen::MainGame);
        co_return;
    }
    // Stops taps for the length of the sequence and also makes HandleBackKey ignore the key, so
    // the quit prompt cannot appear in the middle.
    _unlockInputBlocker->SetActive(true);
    p->idleGlow->SetActive(false);
    co_await NextFrame();

    p->openGlow->SetActive(true);
    Node* lock = p->lock;
    // Two pulses of 4 x 0.25 = 1 second. The rotation below takes the same time in parallel, so
    // both reach rest together before the lock disappears.
    Sequence::Create()
        ->Append(DOScale(lock, 1.15f, 0.25f))
        ->Append(DOScale(lock, 1.0f, 0.25f))
        ->Append(DOScale(lock, 1.15f, 0.25f))
        ->Append(DOScale(lock, 1.0f, 0.25f));
    Sequence::Create()
        ->Append(DORotate(lock, -9.5f, 0.25f))
        ->Append(DORotate(lock, 0.f, 0.25f))
        ->Append(DORotate(lock, -9.5f, 0.25f))
        ->Append(DORotate(lock, 0.f, 0.25f))
        ->AppendCallback([p, lock] {
            lock->SetActive(false);
            // Ends whatever still animates the lock, now that it is hidden.
            Tweens::Kill(lock);
            // The card now reads as open while it bounces.
            SetShown(p->locked, false);
            p->progress->SetText(MainMenuRules::ProgressText(*p->row));
            SetProgressShown(*p, true);
        });
    // The lock needs 1 second, which leaves about 0.75 seconds to see the open card before it
    // bounces.
    co_await Wait(1.75);

    Node* button = p->button;
    Sequence::Create()
        ->Append(DOScale(button, 1.15f, 0.5f))
        ->Append(DOScale(button, 0.95f, 0.5f))
        ->Append(DOScale(button, 1.0f, 0.5f));
    // The shine is optional in the layout. It starts fully transparent, fades in and out within
    // 0.8 seconds and hides itself, well inside the wait below.
    if (Node* shine = p->shine) {
        shine->SetActive(true);
        if (auto* img = shine->GetComponent<Image>()) {
            img->SetAlpha(0);
            Sequence::Create()
                ->Append(DOFade(img, 0.7f, 0.3f))
                ->Append(DOFade(img, 0.f, 0.5f))
                ->AppendCallback([shine] { shine->SetActive(false); });
        }
    }
    // Matches the button's bounce of 3 x 0.5 seconds, so the game opens only after the card is
    // back at its normal size.
    co_await Wait(1.5);

    // Cleared only now: if the sequence is cut short, the mode is still pending and the next tap
    // plays the unlock again.
    p->row->setPending(0);
    p->openGlow->SetActive(false);
    if (p->row->challengeSet >= 0) {
        // Every set's button went non-tappable with the tap; all of them come back.
        for (RowParts& other : _rows)
            if (other.row->challengeSet > 0) other.buttonComponent->SetInteractable(true);
    }
    // Needed for the modes outside the challenge sets too, whose single button was switched off by
    // the tap.
    p->buttonComponent->SetInteractable(true);
    _unlockInputBlocker->SetActive(false);
    // Sets the mode again for challenge sets, and for the first time for modes that came through
    // OnClick_ModeWithUnlock.
    PlayMode(mode);
}

// ---------------------------------------------------------------------------------------------
// Other buttons

void MainMenuController::OnClick_SettingsButton() {
    SoundManager::PlayClick();
    ShowPanel(GameScreen::SettingsMenu);
}

void MainMenuController::OnClick_DailyRewardButton() {
    SoundManager::PlayClick();
    ShowPanel(GameScreen::DailyRewards);
}

void MainMenuController::OnClick_WheelRewardButton() {
    SoundManager::PlayClick();
    ShowPanel(GameScreen::SpinWheelMenu);
}

void MainMenuController::OnClick_PlayDailyChallengeButton() {
    SoundManager::PlayClick();
    ShowPanel(GameScreen::DailyChallengeMenu);
}

void MainMenuController::OnClick_ShopButton() {
    SoundManager::PlayClick();
    LogEvent("c_rewarded_shop");
    ShowPanel(GameScreen::ShopMenu);
}

// The player is already at home, so the tap only makes its sound.
void MainMenuController::OnClick_MainMenuHomeButton() { SoundManager::PlayClick(); }

// ---------------------------------------------------------------------------------------------
// Daily challenge

void MainMenuController::CheckDailyChallengePanels() {
    // Stopping the old timer and hiding both panels first allows repeated calls; a state that is
    // neither locked nor active leaves the card empty.
    _dailyTimer.Stop();
    _dailyChallengeActivePanel->SetActive(false);
    _dailyChallengeLockedPanel->SetActive(false);
    MainMenuRules::DailyPanelState state = MainMenuRules::DailyChallengePanel();
    if (state.panel == MainMenuRules::DailyPanel::Locked) {
        _dailyChallengeLockedPanel->SetActive(true);
        _dailyTimer = RoutineRunner::Start(GetNode(), DailyCountdown());
    } else if (state.panel == MainMenuRules::DailyPanel::Active) {
        _dailyChallengeActivePanel->SetActive(true);
        _playDailyChallengeButtonTextTMP->SetText(state.text);
    }
}

Routine MainMenuController::DailyCountdown() {
    for (;;) {
        const double left = GlobalData::SecondsToNextDailyChallengeDay();
        if (left <= 0) {
            // The next day opened while the player looks at home: move to it as a start-up would
            // and offer it, rather than counting on below zero until the game is restarted.
            if (auto* ui = UIManager::Instance()) ui->ShowDailyChallenge();
            // Left to the next frame because CheckDailyChallengePanels begins by stopping
            // `_dailyTimer`, which is the routine running here.
            ExtensionMethods::WaitAndDo(GetNode(), 0, [this] { CheckDailyChallengePanels(); });
            co_return;
        }
        UpdateTimeLeft();
        // Updates at least once a minute and wakes in time for the change: with 90 seconds left it
        // waits 60, then 30.
        co_await Wait(std::min(60.0, left));
    }
}

void MainMenuController::UpdateTimeLeft() { _dailyChallengeLockedTextTMP->SetText(MainMenuRules::DailyLockedText()); }

// ---------------------------------------------------------------------------------------------
// Leaderboard

void MainMenuController::SetLeaderboardButton() {
    switch (MainMenuRules::LeaderboardButtonLook()) {
        case MainMenuRules::LeaderboardLook::Open:
            _leaderboardLockedButtonImage->SetActive(false);
            // The button may still sit on the tutorial layer from an earlier spotlight, so it is
            // put back here.
            CleanupAfterLeaderboardTutorial();
            break;
        case MainMenuRules::LeaderboardLook::Spotlight:
            _leaderboardLockedButtonImage->SetActive(false);
            _leaderboardBackgroundImageGO->SetActive(true);
            // This look can be applied again on each OnEnable. Without the flag, a second pass
            // would record the tutorial layer as the button's home, and it could never return.
            if (!_spotlightOn) {
                // The button moves to the layer above the dimming one, at the same place.
                _leaderboardHomeParent = _leaderboardButtonImageGO->Parent();
                _leaderboardHomeIndex = _leaderboardButtonImageGO->SiblingIndex();
                _leaderboardButtonImageGO->SetParent(_leaderboardTutorialCanvas);
                _spotlightOn = true;
            }
            break;
        case MainMenuRules::LeaderboardLook::Locked:
            _leaderboardLockedButtonImage->SetActive(true);
            break;
    }
}

// Can be called at any time: the dimming layer is hidden either way, and the button is moved only
// if the spotlight had moved it.
void MainMenuController::CleanupAfterLeaderboardTutorial() {
    _leaderboardBackgroundImageGO->SetActive(false);
    if (!_spotlightOn) return;
    // The saved sibling index puts the button back in its old position among its neighbours, not
    // at the end.
    _leaderboardButtonImageGO->SetParent(_leaderboardHomeParent, _leaderboardHomeIndex);
    _spotlightOn = false;
}

void MainMenuController::OnClick_LeaderboardButton() {
    SoundManager::PlayClick();
    if (MainMenuRules::LeaderboardLocked()) {
        // The dialog is created first so that there is an instance to fetch and fill on the next
        // line.
        if (auto* ui = UIManager::Instance()) ui->InstantiateUIObject(GameScreen::Hint, false);
        if (auto* dialog = ShowHintDialog::Instance())
            dialog->Show(MainMenuRules::LeaderboardLockedHint(G::GrandTotalOfLevelsPlayed()));
        return;
    }
    // Without a user name there is nothing to log in with, so the leaderboard opens directly, with
    // no spinner or backend call, and the spotlight ends.
    if (G::Username().empty()) {
        CleanupAfterLeaderboardTutorial();
        ShowPanel(GameScreen::LeaderboardMenu);
        return;
    }
    UIManager* ui = UIManager::Instance();
    if (!ui) return;
    // The spinner goes up before the request starts and stays until the answer; the failure path
    // below takes it down again.
    ui->InstantiateUIObject(GameScreen::LoadingScreen, false);
    if (auto* loading = LoadingScreenController::Instance()) loading->Show();
    auto failed = [] {
        if (auto* u = UIManager::Instance()) u->InstantiateUIObject(GameScreen::GeneralPopup, false);
        if (auto* popup = GeneralPopupController::Instance())
            popup->Show("We are unable to process your request at this moment, please try again later!", "OK", true);
        if (auto* loading = LoadingScreenController::Instance()) loading->Clear();
    };
    // The answer may arrive after home has closed, so the callback captures nothing of this object
    // and looks up each screen again when it runs.
    BackendConnectionController::Instance()->Init(G::Username()).Then([failed](const gdbStatusCode& status) {
        if (status != gdbStatusCode::Success) return failed();
        ShowPanel(GameScreen::LeaderboardMenu);
        // The leaderboard screen clears the spinner; without one nobody else would.
        if (!Registered(GameScreen::LeaderboardMenu))
            if (auto* loading = LoadingScreenController::Instance()) loading->Clear();
    });
}

// ---------------------------------------------------------------------------------------------
// Tutorial message and quit confirmation

Routine MainMenuController::TutorialStep() {
    // A short pause after home is enabled, so the message does not appear in the same instant as
    // the screen.
    co_await Wait(0.59);
    UIManager* ui = UIManager::Instance();
    if (!ui) co_return;
    ui->InstantiateUIObject(GameScreen::GeneralPopup, false);
    auto* popup = GeneralPopupController::Instance();
    if (!popup) co_return;
    // Both popup buttons get this action, so either one counts the tutorial as done and leads into
    // the game. The flag is saved before the game opens, so the message does not come back.
    auto done = [] {
        G::SetMainMenuTutorialCompleted(1);
        G::Prefs().Save();
        SoundManager::PlayClick();
        if (auto* home = MainMenuController::Instance()) home->ApplyPlayButtonModeRule();
        ShowPanel(GameScreen::MainGame);
    };
    popup->onOkButtonAction = done;
    popup->onCancelButtonAction = done;
    popup->Show("There are different categories to choose from! Finish them all to climb on the leaderboards.",
                "LET'S GO!", true);
}

void MainMenuController::HandleBackKey() {
    if (!Input::GetKeyDown(Key::Back)) return;
    // Back is ignored while a quit prompt is waiting for its answer, a hint is open or an unlock
    // is playing. `_processing` is true when the key may act.
    if (!_processing || ShowHintDialog::Instance() || _unlockInputBlocker->ActiveSelf()) return;
    if (auto* ui = UIManager::Instance(); ui && ui->HasOpenPopup()) return;
    ShowQuitConfirmation();
}

void MainMenuController::ShowQuitConfirmation() {
    UIManager* ui = UIManager::Instance();
    if (!ui) return;
    ui->InstantiateUIObject(GameScreen::GeneralPopup, false);
    auto* popup = GeneralPopupController::Instance();
    // Leaves before the key is switched off: without a popup, no cancel button could switch it on
    // again.
    if (!popup) return;
    _processing = false;  // one popup however long the key is held
    // Quitting ends the frame loop; the quit hook flushes the store on the way out.
    popup->onOkButtonAction = [] { App::Instance().Quit(0); };
    // Looks home up again instead of capturing it, since the popup may outlast this screen.
    popup->onCancelButtonAction = [] {
        if (auto* home = MainMenuController::Instance()) home->_processing = true;
    };
    popup->Show("Are you sure you want to quit the game?", "Yes!", true);
}

void MainMenuController::Update() {
    // Only the box on top reacts, so Back pressed on a screen opened over home does not bring up
    // the quit prompt.
    if (UIBaseBox::CurrentBox() == this) HandleBackKey();
}

}  // namespace lx
