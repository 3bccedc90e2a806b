#include "screens/levelend/LevelEndController.h"

#include <cmath>
#include <exception>

#include "ads/AdManager.h"
#include "flows/ChallengeSetFlow.h"
#include "flows/LevelEndRules.h"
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
#include "platform/Scene.h"
#include "platform/Sequence.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"
#include "services/AnalyticsManager.h"
#include "state/GlobalData.h"
#include "ui/PlayScreen.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"
#include "ui/UIPopup.h"

namespace lx {

namespace {

using M = GameModes;
using G = GlobalData;
using R = LevelEndRules;
constexpr const char* kTemplate = "LevelEnd";
constexpr const char* kFirstDailyKey = "First_Daily_Challenge_Played";

void LogEvent(const std::string& name) {
    try {
        AnalyticsManager::LogEvent(name);
    } catch (const std::exception& e) {
        LogError() << "LevelEnd: analytics event " << name << " failed: " << e.what();
    }
}

int Balance() { return G::ParseIntLenient(G::BulbCounter()); }

// A popup placed in a screen's own tree (the clap panel, the announcement): slides only.
class PlainPopup : public UIPopup {};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registration and binding

void LevelEndController::Register() {
    ComponentRegistry::Register("LevelEndController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<LevelEndController>();
    });
    ComponentRegistry::Register("UIPopup", [](const nlohmann::json& j) {
        LayoutProps props(j);
        auto p = std::make_unique<PlainPopup>();
        p->ReadPopupProps(props);
        props.RejectUnknown();
        return p;
    });
}

std::string LevelEndController::Value(const std::string& name) const {
    return Layout::Values(kTemplate).String(name, "");
}

void LevelEndController::PlayFx(const std::string& valueName) {
    std::string clip = Value(valueName);
    if (!clip.empty()) SoundManager::Play(clip);
}

void LevelEndController::Awake() {
    if (_instance && _instance != this) {
        LogInfo() << "LevelEndController: a second level-end screen replaces the first";
        LevelEndController* old = _instance;
        _instance = this;
        old->GetNode()->Destroy();
    }
    _instance = this;
    LevelEndScreen::SetInstance(this);
    // Built at start-up before any screen shows: a level cleared but never counted (the game
    // quit on the way here) is counted now, so the first screen opens the level after it.
    if (R::SettlePendingCompletion()) LogInfo() << "LevelEnd: counted a level cleared before the last quit";
    Node* root = GetNode();
    auto values = Layout::Values(kTemplate);
    _animationClips = values.StringList("animationClips");
    while (_animationClips.size() < 3) _animationClips.emplace_back();
    initialStarScale = values.Vec2Value("initialStarScale");
    finalStarScale = values.Vec2Value("finalStarScale");

    _levelNumber = Bind<Text>(root, "_levelNumber");
    _levelEndText = Bind<Text>(root, "_levelEndText");
    _bulbCounterText = Bind<Text>(root, "_bulbCounterText");
    _rewardedBulbText = Bind<Text>(root, "_rewardedBulbText");
    _getBulbButtonText = Bind<Text>(root, "_getBulbButtonText");
    _unlockedPopupText = Bind<Text>(root, "_unlockedPopupText");
    LevelEndMiddlePanel = Bind<Node>(root, "LevelEndMiddlePanel");
    ComingSoonMiddlePanel = Bind<Node>(root, "ComingSoonMiddlePanel");
    nextLevelButton = Bind<Node>(root, "PlayNextLevelButton");
    _replayLevelButton = Bind<Node>(root, "ReplayLevelButton");
    _continueChallengeButton = Bind<Node>(root, "ContinueChallengeButton");
    _crossPromoGO = Bind<Node>(root, "_crossPromoGO");
    _bulbsAndStarsAnimationPanel = Bind<Node>(root, "_bulbsAndStarsAnimationPanel");
    _bulbCounterImagePosTransform = Bind<Node>(root, "_bulbCounterImagePosTransform");
    _flyingBulbTemplate = Bind<Node>(root, "_flyingBulbTemplate");
    _levelEndBulbsEarned = Bind<Node>(root, "_levelEndBulbsEarned");
    _getBulbsFromAdButtonTransform = Bind<Node>(root, "GetBulbsFromAdButton");
    _getBulbsFromAdButtonBGGlow = Bind<Image>(root, "_getBulbsFromAdButtonBGGlow");
    _getBulbsFromAdButtonVideoImage = Bind<Node>(root, "_getBulbsFromAdButtonVideoImage");
    _getBulbsButtonTextImage = Bind<Node>(root, "_getBulbsButtonTextImage");
    clapAnimationPanel = Bind<Node>(root, "clapAnimationPanel");
    _clapPopup = clapAnimationPanel->GetComponent<UIPopup>();
    _gameModeUnlockedPopupNode = Bind<Node>(root, "_gameModeUnlockedPopup");
    _gameModeUnlockedPopup = _gameModeUnlockedPopupNode->GetComponent<UIPopup>();
    confettiAnimation = Bind<FrameAnimation>(root, "confettiAnimation");
    fireworksAnimation = Bind<FrameAnimation>(root, "fireworksAnimation");
    clapSkeletalAnimation = Bind<FrameAnimation>(root, "clapSkeletalAnimation");
    fadePanel = Bind<Image>(root, "_fadePanel");

    // The level-end panel and the coming-soon panel each carry their own pair of continue
    // buttons under the same names; the images are told apart by their parents.
    auto continueImage = [&](Node* panel, const char* button) {
        Node* b = panel->FindDeep(button);
        Node* img = b ? b->FindDeep("Image") : nullptr;
        if (!img || !img->GetComponent<Image>())
            throw LayoutError(std::string("LevelEnd: ") + button + " needs a child Image");
        return img->GetComponent<Image>();
    };
    _dingbatsContinueToLexorraButtonImage = continueImage(LevelEndMiddlePanel, "DingbatsContinueToLexorraButton");
    _wordPetalsContinueToLexorraButtonImage = continueImage(LevelEndMiddlePanel, "WordsPetalContinueToLexorraButton");
    _csDingbatsContinueToLexorraButtonImage = continueImage(ComingSoonMiddlePanel, "DingbatsContinueToLexorraButton");
    _csWordPetalsContinueToLexorraButtonImage = continueImage(ComingSoonMiddlePanel, "WordsPetalContinueToLexorraButton");

    _normalLevelStarCounterPanelGO = Bind<Node>(root, "_normalLevelStarCounterPanelGO");
    _hardLevelStarCounterPanelGO = Bind<Node>(root, "_hardLevelStarCounterPanelGO");
    _extremeLevelStarCounterPanelGO = Bind<Node>(root, "_extremeLevelStarCounterPanelGO");
    _normalTotalStarsText = Bind<Text>(root, "_normalTotalStarsText");
    _hardTotalStarsText = Bind<Text>(root, "_hardTotalStarsText");
    _extremeTotalStarsText = Bind<Text>(root, "_extremeTotalStarsText");
    _normalOneStarEarnedImageTransform = Bind<Node>(root, "_normalOneStarEarnedImageTransform");
    _normalTotalStarsEarnedImageTransform = Bind<Node>(root, "_normalTotalStarsEarnedImageTransform");
    _hardOneStarEarnedImageTranform = Bind<Node>(root, "_hardOneStarEarnedImageTranform");
    _hardTwoStarsEarnedImageTranform = Bind<Node>(root, "_hardTwoStarsEarnedImageTranform");
    _hardTotalStarsEarnedImageTranform = Bind<Node>(root, "_hardTotalStarsEarnedImageTranform");
    _extremeLevelFillImage = Bind<Image>(root, "_extremeLevelFillImage");
    for (int i = 0; i < 3; ++i)
        _extremeLevelStarEarnedImageTransforms[size_t(i)] = Bind<Image>(root, "_extremeLevelStar" + std::to_string(i + 1));
    _extremeLevelTotalStarsEarnedImageTransform = Bind<Node>(root, "_extremeLevelTotalStarsEarnedImageTransform");

    _bulbsAndStarsPos.clear();
    _bulbsAndStarsInitialPos.clear();
    for (int i = 1; i <= 6; ++i) {
        Node* icon = Bind<Node>(root, "_levelClearBulb" + std::to_string(i));
        _bulbsAndStarsPos.push_back(icon);
        _bulbsAndStarsInitialPos.push_back(icon->anchoredPosition);
    }

    _buttonGroups.clear();
    for (const char* name : {"TopButtons", "LevelEndButtons", "ComingSoonButtons"})
        _buttonGroups.push_back(Bind<CanvasGroup>(root, name));

    auto on = [&](Node* where, const char* name, void (LevelEndController::*fn)()) {
        Node* n = where->FindDeep(name);
        auto* b = n ? n->GetComponent<Button>() : nullptr;
        if (!b) throw LayoutError(std::string("LevelEnd: no button ") + name);
        b->onClick.AddListener([this, fn] { (this->*fn)(); });
    };
    on(root, "PlayNextLevelButton", &LevelEndController::OnClick_PlayNextLevelButton);
    on(root, "ReplayLevelButton", &LevelEndController::OnClick_ReplayLevelButton);
    on(root, "RestartGame", &LevelEndController::OnClick_RestartGame);
    on(root, "HomeButton", &LevelEndController::OnClick_HomeButton);
    on(root, "LevelsListButton", &LevelEndController::OnClick_LevelsListButton);
    on(root, "SettingsButton", &LevelEndController::OnClick_SettingsButton);
    on(root, "GetMoreBulbsFromAdButton", &LevelEndController::OnClick_GetMoreBulbsFromAdButton);
    on(root, "MoreLevelsComingSoonHomeButton", &LevelEndController::OnClick_MoreLevelsComingSoonHomeButton);
    on(root, "ContinueChallengeButton", &LevelEndController::OnClick_ContinueChallengeButton);
    on(root, "GetBulbsFromAdButton", &LevelEndController::OnClick_GetBulbsFromAdButton);
    on(root, "UnlockedPopupCloseButton", &LevelEndController::OnClick_UnlockedPopupCloseButton);
    for (Node* panel : {LevelEndMiddlePanel, ComingSoonMiddlePanel}) {
        on(panel, "DingbatsContinueToLexorraButton", &LevelEndController::OnClick_DingbatsContinueToLexorraButton);
        on(panel, "WordsPetalContinueToLexorraButton", &LevelEndController::OnClick_WordsPetalContinueToLexorraButton);
    }

    confettiAnimation->onEvent.AddListener([this](const std::string& name) {
        if (name != "end") return;
        if (auto* img = confettiAnimation->GetNode()->GetComponent<Image>()) img->SetAlpha(0);
        confettiAnimation->GetNode()->SetActive(false);
    });

    // The fireworks end on a faint frame: gone once played, back for the next level end.
    fireworksAnimation->onEvent.AddListener([this](const std::string& name) {
        if (name == "end") fireworksAnimation->GetNode()->SetActive(false);
    });

    _flyingBulbTemplate->SetActive(false);
    _gameModeUnlockedPopupNode->SetActive(false);
    clapAnimationPanel->SetActive(false);
    _bulbsAndStarsAnimationPanel->SetActive(false);
    fadePanel->GetNode()->SetActive(false);
    _levelEndBulbsEarned->localScale = {0, 0};
}

void LevelEndController::OnDestroy() {
    if (_instance == this) _instance = nullptr;
    LevelEndScreen::ClearInstance(this);
}

// ---------------------------------------------------------------------------------------------
// Progression

void LevelEndController::OnLevelCompleteUnlockNextLevel() {
    if (G::levelEndShownForCurrentLevel) return;
    G::levelEndShownForCurrentLevel = true;
    G::Batch batch;  // total, pointers and the end of the pending record land in one write
    R::RecordCompletion();
    R::ClearCompletionPending();
    G::Prefs().Save();
}

void LevelEndController::CheckGameModeUnlocked() {
    int row = R::PickAnnouncement(G::GrandTotalOfLevelsPlayed(), G::CurrentGameMode);
    if (row < 0) return;
    G::Batch batch;
    ActivateGameModeUnlockPopup();
    _unlockedPopupText->SetText(R::AnnouncementText(row));
    R::MarkAnnounced(row);
    G::Prefs().Save();
}

void LevelEndController::ActivateGameModeUnlockPopup() {
    _gameModeUnlockedPopupNode->SetActive(true);
    _gameModeUnlockedPopup->Show();
}

void LevelEndController::OnClick_UnlockedPopupCloseButton() {
    SoundManager::PlayClick();
    _gameModeUnlockedPopup->onCompleteAction = [this] { _gameModeUnlockedPopupNode->SetActive(false); };
    _gameModeUnlockedPopup->Clear();
}

void LevelEndController::SetCurrentGameModeLevelAndIncrement() {
    R::SettleOnLeaving();
    G::Prefs().Save();
}

void LevelEndController::ChangeLevel() {
    if (auto* play = PlayScreen::Instance()) play->ChangeLevelFromLevelsMenu();
}

// Screens of later work may not exist yet: a hand-over to one is logged and the caller decides
// where the player goes instead, so nobody is left on a dead button.
bool LevelEndController::Go(GameScreen screen) {
    UIManager* ui = UIManager::Instance();
    if (!ui || ui->GetScreenIndex(screen) < 0) {
        LogInfo() << "LevelEnd: " << GameScreenName(screen) << " is not available yet";
        return false;
    }
    ui->ShowUIPanel(screen);
    return true;
}

static bool Available(GameScreen screen) {
    UIManager* ui = UIManager::Instance();
    bool ok = ui && ui->GetScreenIndex(screen) >= 0;
    if (!ok) LogInfo() << "LevelEnd: " << GameScreenName(screen) << " is not available yet";
    return ok;
}

// Every few counted main-mode Nexts the challenge offer comes: the accepted set to continue, or
// the next one not cleared yet. The count starts again whenever the offer shows.
bool LevelEndController::OfferChallengeSet() {
    if (!AdManager::IsInitialized() || !ChallengeSetFlow::OfferDue(ChallengeSetFlow::OfferEveryLevels()) ||
        !Available(GameScreen::ChallengeOfferMenu))
        return false;
    {
        G::Batch batch;
        if (G::CurrentChallengeSet() == -1) G::SetChallengeSetToShow(ChallengeSetFlow::OfferableSet());
        G::SetChallengeOfferLevelCounter(0);
        G::Prefs().Save();
    }
    return Go(GameScreen::ChallengeOfferMenu);
}

bool LevelEndController::FirstDailyChallengeDue() const {
    return G::GrandTotalOfLevelsPlayed() == 6 && G::Prefs().GetInt(kFirstDailyKey, 0) == 0;
}

void LevelEndController::OnClick_PlayNextLevelButton() {
    StopClap();
    SoundManager::PlayClick();
    G::levelRestarted = false;
    LogEvent("c_endgame_nextlevel");

    // A finished challenge set's end screen comes first, even when a quit came in between.
    if (ChallengeSetFlow::AcceptedSetFinished()) {
        SetCurrentGameModeLevelAndIncrement();
        if (ChallengeSetFlow::ShowEndScreen()) return;
    }

    if (!G::UnlockAllChallenges() && G::GrandTotalOfLevelsPlayed() >= G::LeaderboardUnlockLevel &&
        !G::LeaderboardTutorialCompleted() && Available(GameScreen::MainMenu)) {
        SetCurrentGameModeLevelAndIncrement();
        ChangeLevel();
        Go(GameScreen::MainMenu);
        return;
    }

    const M mode = G::CurrentGameMode;
    if (mode == M::DailyChallengeSet) {
        R::FinishDailyLevel(true);
        G::Prefs().Save();
        if (!Available(GameScreen::MainMenu)) {
            // Without the home screen the main mode is the one place left to go.
            G::CurrentGameMode = M::Lexorra;
            OpenNextLevel();
            return;
        }
        ChangeLevel();
        Go(GameScreen::MainMenu);
        return;
    }
    const R::Ladder* ladder = R::LadderOf(mode);
    if (!ladder) return;  // the rewarded hard levels end on their own screen
    const int c = R::Parse(ladder->current());
    // An accepted set goes on to its last level; the coming-soon panel would strand it there.
    if (c >= ladder->maximum && !ChallengeSetFlow::PlayingAcceptedSet()) {
        ShowComingSoon();
        return;
    }
    switch (mode) {
        case M::Lexorra: {
            if (R::Parse(ladder->highest()) == 3 && Available(GameScreen::MainMenu)) {
                ChangeLevel();
                Go(GameScreen::MainMenu);
                return;
            }
            G::SetSpinWheelLevelCounter(G::SpinWheelLevelCounter() + 1);
            G::SetChallengeOfferLevelCounter(G::ChallengeOfferLevelCounter() + 1);
            G::Prefs().Save();
            if (G::SpinWheelLevelCounter() >= 5 && Go(GameScreen::SpinWheelMenu)) return;
            if (FirstDailyChallengeDue()) {
                DailyRoute();
                return;
            }
            if (OfferChallengeSet()) return;
            if ((c - 1) % 10 == 5 && !G::RemainingRewardedHardLevelsList.empty() && AdManager::IsInitialized() &&
                Go(GameScreen::HardLevelOfferMenu))
                return;
            OpenNextLevel();
            return;
        }
        case M::AnimalChallengeSet:
        case M::RiddlesChallengeSet:
        case M::HardLevelsNonRewarded:
            if (FirstDailyChallengeDue()) DailyRoute();
            else CheckSpinWheelOrMoveToNextLevel();
            return;
        default: CheckSpinWheelOrMoveToNextLevel(); return;
    }
}

void LevelEndController::CheckSpinWheelOrMoveToNextLevel() {
    G::SetSpinWheelLevelCounter(G::SpinWheelLevelCounter() + 1);
    G::Prefs().Save();
    if (G::SpinWheelLevelCounter() >= 5 && Go(GameScreen::SpinWheelMenu)) return;
    OpenNextLevel();
}

void LevelEndController::OpenNextLevel() {
    ChangeLevel();
    Go(GameScreen::MainGame);
}

void LevelEndController::DailyRoute() {
    if (!G::ParseDateTime(G::DC_LastChallengeDay())) G::SetDC_LastChallengeDay(G::DateTimeToText(WallClock::Now()));
    G::Prefs().Save();
    G::CurrentGameMode = M::DailyChallengeSet;
    OpenNextLevel();
}

void LevelEndController::ShowComingSoon() {
    if (const R::Ladder* ladder = R::LadderOf(G::CurrentGameMode)) {
        ladder->setHighest(std::to_string(ladder->maximum));
        ladder->setCurrent(std::to_string(ladder->maximum));
        G::Prefs().Save();
    }
    auto [first, second] = R::ContinueImages(G::CurrentGameMode);
    _csDingbatsContinueToLexorraButtonImage->SetSprite(first);
    _csWordPetalsContinueToLexorraButtonImage->SetSprite(second);
    ComingSoonMiddlePanel->SetActive(true);
    LevelEndMiddlePanel->SetActive(false);
    Node::MarkSceneDirty();
}

bool LevelEndController::ComingSoonShown() const { return ComingSoonMiddlePanel->ActiveSelf(); }

// The first continue button leads to Dingbats, or from Dingbats to the main mode; the second
// the same with Word Petals.
void LevelEndController::ContinueToMode(GameModes target, GameModes buttonMode) {
    if (G::CurrentGameMode == buttonMode) {
        SetCurrentGameModeLevelAndIncrement();
        G::CurrentGameMode = M::Lexorra;
        if (R::Parse(G::PlayerCurrentLexorraLevel()) > G::MaxNumberOfLexorraLevels) {
            OnClick_RestartGame();
            return;
        }
        StopClap();
        SoundManager::PlayClick();
        OpenNextLevel();
        return;
    }
    StopClap();
    SoundManager::PlayClick();
    SetCurrentGameModeLevelAndIncrement();
    G::CurrentGameMode = target;
    OpenNextLevel();
}

void LevelEndController::OnClick_DingbatsContinueToLexorraButton() { ContinueToMode(M::Dingbats, M::Dingbats); }
void LevelEndController::OnClick_WordsPetalContinueToLexorraButton() { ContinueToMode(M::WordPetals, M::WordPetals); }

void LevelEndController::OnClick_ReplayLevelButton() {
    StopClap();
    PlayFx("_replayLevelButtonSound");
    G::levelRestarted = true;
    if (const R::Ladder* ladder = R::LadderOf(G::CurrentGameMode)) {
        ladder->setCurrent(std::to_string(R::Parse(ladder->current()) - 1));
        G::Prefs().Save();
    }
    OpenNextLevel();
}

void LevelEndController::RestartMode(GameModes mode) {
    StopClap();
    PlayFx("_replayLevelButtonSound");
    if (const R::Ladder* ladder = R::LadderOf(mode)) {
        ladder->setCurrent("1");
        ladder->setHighest(std::to_string(ladder->maximum));
        G::Prefs().Save();
    }
    OpenNextLevel();
}

void LevelEndController::OnClick_RestartGame() { RestartMode(G::CurrentGameMode); }
void LevelEndController::OnClick_RestartDingbat() { RestartMode(M::Dingbats); }

void LevelEndController::OnClick_HomeButton() {
    SoundManager::PlayClick();
    if (!Available(GameScreen::MainMenu)) return;
    G::levelRestarted = false;
    SetCurrentGameModeLevelAndIncrement();
    ChangeLevel();
    Go(GameScreen::MainMenu);
}

void LevelEndController::OnClick_MoreLevelsComingSoonHomeButton() {
    SoundManager::PlayClick();
    if (!Available(GameScreen::MainMenu)) return;
    ChangeLevel();
    Go(GameScreen::MainMenu);
}

void LevelEndController::OnClick_LevelsListButton() {
    StopClap();
    SoundManager::PlayClick();
    if (G::CurrentGameMode == M::DailyChallengeSet) {
        if (!Available(GameScreen::DailyChallengeMenu)) return;
        R::FinishDailyLevel(false);
        G::Prefs().Save();
        Go(GameScreen::DailyChallengeMenu);
        return;
    }
    Go(GameScreen::LevelsMenu);
}

void LevelEndController::OnClick_SettingsButton() {
    StopClap();
    SoundManager::PlayClick();
    Go(GameScreen::SettingsMenu);
}

void LevelEndController::OnClick_GetMoreBulbsFromAdButton() {
    SoundManager::PlayClick();
    LogEvent("c_rewarded_shop");
    Go(GameScreen::ShopMenu);
}

void LevelEndController::OnClick_ContinueChallengeButton() {
    SoundManager::PlayClick();
    const int set = G::CurrentChallengeSet();
    if (set == -1) return;
    SetCurrentGameModeLevelAndIncrement();
    ChallengeSetFlow::ContinueAcceptedSet();  // in the set's own mode, or its owed end screen
    LogEvent("c_AcceptChallenge_" + std::string(EnumName(ChallengeSets(set))));
}

// ---------------------------------------------------------------------------------------------
// Showing the screen

void LevelEndController::Show() {
    _showFunctionCalled = true;
    SetButtonsAlpha(0);
    SetLevelText();
    const M mode = G::CurrentGameMode;
    PlayScreen* play = PlayScreen::Instance();
    if (G::ShowCommingSoonDirectly) {
        _bulbCounterText->SetText(G::BulbCounter());
        LevelEndMiddlePanel->SetActive(false);
        ComingSoonMiddlePanel->SetActive(true);
        auto [first, second] = R::ContinueImages(mode);
        _csDingbatsContinueToLexorraButtonImage->SetSprite(first);
        _csWordPetalsContinueToLexorraButtonImage->SetSprite(second);
    } else {
        if (play && play->addCoins) _rewardedBulbText->SetText("YOU WON +" + std::to_string(G::LevelClearReward));
        _getBulbButtonText->SetText("CLAIM +" + std::to_string(G::LevelEndAdSeenBulbBenefit));
        _starCounterAnimationCompleted = false;
        _playExtremeLevelStarCounterAnimation = false;
        SetLevelEndText();
        FrameAnimation* anims[3] = {confettiAnimation, fireworksAnimation, clapSkeletalAnimation};
        for (int i = 0; i < 3; ++i) {
            anims[i]->GetNode()->SetActive(anims[i] != confettiAnimation);  // the confetti comes with Init
            anims[i]->Play(_animationClips[size_t(i)]);
        }
        LevelEndMiddlePanel->SetActive(true);
        nextLevelButton->SetActive(true);
        ComingSoonMiddlePanel->SetActive(false);
        _replayLevelButton->SetActive(mode != M::DailyChallengeSet);
        if (mode == M::DailyChallengeSet) G::Prefs().SetInt(kFirstDailyKey, 1);
        _continueChallengeButton->SetActive(G::CurrentChallengeSet() != -1 &&
                                            ChallengeSetFlow::SetOfMode(G::CurrentGameMode) != G::CurrentChallengeSet());
        _crossPromoGO->SetActive(R::Parse(G::PlayerLexorraLevel()) >= G::CrossPromoDisplayLevel);
        EnableStarCounter(mode != M::DailyChallengeSet);
    }
    UIBaseBox::Show();
    RoutineRunner::Stop(_claimLoop);
    _claimLoop = RoutineRunner::Start(GetNode(), ClaimAttentionLoop());
    // Nothing else opens this panel with its animations (a skip of a mode's last level shows
    // the screen without Init), so its buttons must come in here or they stay invisible.
    if (G::ShowCommingSoonDirectly) FadeButtonsIn();
}

void LevelEndController::SetLevelText() {
    if (auto title = R::Title(G::CurrentGameMode)) _levelNumber->SetText(*title);
}

void LevelEndController::SetLevelEndText() {
    const M mode = G::CurrentGameMode;
    int key = mode == M::DailyChallengeSet ? G::PlayerCurrentDailyChallengeLevel()
                                           : (R::LadderOf(mode) ? R::Parse(R::LadderOf(mode)->current()) : 0);
    if (auto text = R::ClosingText(mode, key)) _levelEndText->SetText(*text);
    SetDingbatsAndWordPetalsButtonImages();
}

void LevelEndController::SetDingbatsAndWordPetalsButtonImages() {
    auto [first, second] = R::ContinueImages(G::CurrentGameMode);
    _dingbatsContinueToLexorraButtonImage->SetSprite(first);
    _wordPetalsContinueToLexorraButtonImage->SetSprite(second);
}

void LevelEndController::EnableStarCounter(bool state) {
    _normalLevelStarCounterPanelGO->SetActive(false);
    _hardLevelStarCounterPanelGO->SetActive(false);
    _extremeLevelStarCounterPanelGO->SetActive(false);
    if (Node* divider = LevelEndMiddlePanel->FindDeep("Divider")) divider->SetActive(state);
    if (!state) return;
    const M mode = G::CurrentGameMode;
    const std::string total = std::to_string(G::PlayerTotalNumberOfStars());
    if (mode == M::HardLevelsRewarded || mode == M::HardLevelsNonRewarded) {
        _hardLevelStarCounterPanelGO->SetActive(true);
        _hardTotalStarsText->SetText(total);
    } else if (mode == M::ExtremeChallenge) {
        _extremeLevelStarCounterPanelGO->SetActive(true);
        _extremeTotalStarsText->SetText(total);
    } else {
        _normalLevelStarCounterPanelGO->SetActive(true);
        _normalTotalStarsText->SetText(total);
    }
    PlayStarCountAnimation();
}

// Scale up and back; a single star also flashes its shine at the end.
void LevelEndController::StarPulse(Node* star, float delay, bool shine, bool completes) {
    Tweens::Kill(star);
    star->localScale = initialStarScale;
    auto seq = Sequence::Create();
    seq->SetTarget(star, star->LifeToken());
    seq->Append(DOScale(star, finalStarScale, 0.5f));
    seq->Append(DOScale(star, initialStarScale, 0.5f));
    if (shine)
        if (Node* s = star->FindDeep("Shine"))
            if (auto* img = s->GetComponent<Image>()) {
                seq->AppendCallback([s, img] {
                    s->SetActive(true);
                    img->SetAlpha(1);
                });
                seq->Append(DOFade(img, 0, 0.4f));
            }
    if (completes) seq->AppendCallback([this] { _starCounterAnimationCompleted = true; });
    if (delay > 0) seq->PrependInterval(delay);
}

void LevelEndController::PlayStarCountAnimation() {
    const M mode = G::CurrentGameMode;
    if (mode == M::HardLevelsRewarded || mode == M::HardLevelsNonRewarded) {
        StarPulse(_hardOneStarEarnedImageTranform, 0, true, false);
        StarPulse(_hardTwoStarsEarnedImageTranform, 1, true, false);
        StarPulse(_hardTotalStarsEarnedImageTranform, 2, false, true);
    } else if (mode == M::ExtremeChallenge) {
        _extremeLevelFillImage->SetFillAmount(0);
        _starsEarnedInExtremeLevel = G::CurrentExtremeLevelStars();
        for (int i = 0; i < 3; ++i) {
            _extremeLit[i] = false;
            _extremeLevelStarEarnedImageTransforms[size_t(i)]->SetSprite(Value("_emptyStarSprite"));
        }
        _fillAmountExtremeChallenge = R::ExtremeBarTarget(_starsEarnedInExtremeLevel, _fillAmountExtremeChallenge);
        _playExtremeLevelStarCounterAnimation = true;
    } else {
        StarPulse(_normalOneStarEarnedImageTransform, 0, true, false);
        StarPulse(_normalTotalStarsEarnedImageTransform, 1, false, true);
    }
}

float LevelEndController::ExtremeFill() const { return _extremeLevelFillImage->fillAmount; }

void LevelEndController::LightExtremeStar(int i) {
    _extremeLit[i] = true;
    Image* star = _extremeLevelStarEarnedImageTransforms[size_t(i)];
    star->SetSprite(Value("_fullStarSprite"));
    StarPulse(star->GetNode(), 0, true, false);
}

void LevelEndController::Update() {
    if (G::CurrentGameMode == M::ExtremeChallenge && _playExtremeLevelStarCounterAnimation) {
        float f = _extremeLevelFillImage->fillAmount;
        if (f < _fillAmountExtremeChallenge) {
            f = std::min(1.f, f + 0.25f * Time::DeltaTime());
            _extremeLevelFillImage->SetFillAmount(f);
            int star = R::ExtremeStarToLight(f, _extremeLit);
            if (star >= 0) LightExtremeStar(star);
            Scene::RequestUpdateIn(0);  // the fill moves every frame; the loop must not sleep
        } else {
            StarPulse(_extremeLevelTotalStarsEarnedImageTransform, 0, false, false);
            _starCounterAnimationCompleted = true;
            _playExtremeLevelStarCounterAnimation = false;
        }
    }
    // The device back key replays, once the screen is usable and nothing lies over it.
    if (_starCounterAnimationCompleted && Input::GetKeyDown(Key::Back) && !ComingSoonShown() &&
        !_gameModeUnlockedPopupNode->ActiveSelf() && !(UIManager::Instance() && UIManager::Instance()->HasOpenPopup()) &&
        !fadePanel->GetNode()->ActiveSelf())
        OnClick_ReplayLevelButton();
}

void LevelEndController::Init(bool showEffects) {
    SetButtonsAlpha(0);
    if (!showEffects) {
        _bulbCounterText->SetText(G::BulbCounter());
        return;
    }
    ShowHideFadePanel(true);
    RoutineRunner::Start(GetNode(), ClapSequence());
    PlayScreen* play = PlayScreen::Instance();
    if (play && play->addCoins) {
        _bulbCounterText->SetText(std::to_string(Balance() - G::LevelClearReward));
        RoutineRunner::Start(GetNode(), LevelClearBulbFlight());
    } else {
        _bulbCounterText->SetText(G::BulbCounter());
    }
    RoutineRunner::Start(GetNode(), CelebrationSequence());
}

Routine LevelEndController::ClapSequence() {
    _clapDone = false;
    clapAnimationPanel->SetActive(true);
    _clapPopup->onCompleteAction = [this] { SoundManager::Play(Value("_clapSound"), true); };
    _clapPopup->Show();
    co_await Wait(2.5);
    _clapPopup->onCompleteAction = [this] {
        clapAnimationPanel->SetActive(false);
        StopClap();
        CheckGameModeUnlocked();
        _clapDone = true;
    };
    _clapPopup->Clear();
    co_await Until([this] { return _clapDone; });
    if (G::CurrentGameMode == M::DailyChallengeSet) co_await Wait(0.5);
    else co_await Until([this] { return _starCounterAnimationCompleted; });
    ShowHideFadePanel(false);
    FadeButtonsIn();
}

Routine LevelEndController::CelebrationSequence() {
    Node* confetti = confettiAnimation->GetNode();
    confetti->SetActive(true);
    co_await Wait(1);
    if (auto* img = confetti->GetComponent<Image>()) img->SetAlpha(1);
    Tweens::Kill(_getBulbsFromAdButtonBGGlow);
    _getBulbsFromAdButtonBGGlow->SetAlpha(1);
    DOFade(_getBulbsFromAdButtonBGGlow, 0, 1)->SetEase(Ease::Linear)->SetDelay(0.5f)->SetLoops(-1, LoopType::Yoyo);
    co_await Wait(1.5);
    PlayScreen* play = PlayScreen::Instance();
    if (play && play->addCoins) {
        Node* badge = _levelEndBulbsEarned;
        Tweens::Kill(badge);
        auto seq = Sequence::Create();
        seq->SetTarget(badge, badge->LifeToken());
        seq->Append(DOScale(badge, 1.25f, 0.25f));
        seq->Append(DOScale(badge, 0.85f, 0.25f));
        seq->AppendCallback([badge] { DOScale(badge, 1.f, 1.5f)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo); });
        play->addCoins = false;
    }
}

Routine LevelEndController::LevelClearBulbFlight() {
    for (size_t i = 0; i < _bulbsAndStarsPos.size(); ++i) {
        Node* icon = _bulbsAndStarsPos[i];
        if (auto* img = icon->GetComponent<Image>()) img->SetAlpha(1);
        DOAnchorPosY(icon, _bulbsAndStarsInitialPos[i].y + 5, 0.5f)->SetEase(Ease::Linear)->SetLoops(-1, LoopType::Yoyo);
        co_await Wait(0.05);
    }
    _bulbsAndStarsAnimationPanel->SetActive(true);
    co_await Wait(1);
    const Vec2 target = _bulbCounterImagePosTransform->WorldPosition();
    const int v = G::ParseIntLenient(_bulbCounterText->GetText());
    PlayFx("_coinSound");
    const float delays[6] = {0, 0.1f, 0.15f, 0.2f, 0.25f, 0.3f};
    for (size_t i = 0; i < _bulbsAndStarsPos.size(); ++i) {
        Node* icon = _bulbsAndStarsPos[i];
        Vec2 home = _bulbsAndStarsInitialPos[i];
        Tweens::Kill(icon);
        const int k = int(i) + 1;
        Text* counter = _bulbCounterText;
        DOMove(icon, target, 0.5f)->SetDelay(delays[i])->OnComplete([icon, home, k, v, counter] {
            if (auto* img = icon->GetComponent<Image>()) img->SetAlpha(0);
            icon->anchoredPosition = home;
            if (k <= 5) counter->SetText(std::to_string(v + k * G::LevelClearReward / 5));
        });
    }
}

void LevelEndController::OnClick_GetBulbsFromAdButton() {
    StopClap();
    SoundManager::PlayClick();
    LogEvent("c_rewarded_endlevelclaim5x_Level" + G::PlayerCurrentLexorraLevel());
    if (!AdManager::IsInitialized()) return;
    AdManager::ShowRewarded(G::LevelEndAdSeenBulbBenefit);
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([this, life] {
        if (life.expired()) return;
        RoutineRunner::Start(GetNode(), VideoBulbFlight(G::MainGameAdSeenBulbBenefit));
    });
}

void LevelEndController::ShowRewardedAd() {
    AdManager::ShowRewarded(G::MainGameAdSeenBulbBenefit);
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([this, life] {
        if (life.expired()) return;
        RoutineRunner::Start(GetNode(), VideoBulbFlight(G::MainGameAdSeenBulbBenefit));
    });
}

Routine LevelEndController::VideoBulbFlight(int amount) {
    Vec2 source = _getBulbsFromAdButtonTransform->WorldPosition();
    auto shown = std::make_shared<int>(Balance() - amount);
    _bulbCounterText->SetText(std::to_string(*shown));
    const Vec2 target = _bulbCounterText->GetNode()->WorldPosition();
    PlayFx("_coinSound");
    const int step = amount == G::LevelClearReward ? 1 : 5;
    const int count = amount / step;
    Image* look = _flyingBulbTemplate->GetComponent<Image>();
    for (int i = 0; i < count; ++i) {
        Node* bulb = _getBulbsFromAdButtonTransform->CreateChild("FlyingBulb");
        auto* img = bulb->AddComponent<Image>();
        if (look) {
            img->sprite = look->sprite;
            img->color = look->color;
        }
        img->raycastTarget = false;
        bulb->sizeDelta = _flyingBulbTemplate->sizeDelta;
        bulb->localScale = {1, 1};
        // The x of a random point in the unit sphere, scaled; each bulb moves the source on.
        float x, y, z;
        do {
            x = Tweens::RandomRange(-1, 1), y = Tweens::RandomRange(-1, 1), z = Tweens::RandomRange(-1, 1);
        } while (x * x + y * y + z * z > 1);
        source.x += x * 100;
        bulb->SetWorldPosition(source);
        Text* counter = _bulbCounterText;
        DOMove(bulb, target, 1.0f)->SetEase(Ease::InCubic)->OnComplete([bulb, counter, shown, step] {
            *shown += step;
            counter->SetText(std::to_string(*shown));
            bulb->Destroy();
        });
        co_await Wait(0.05);
    }
    co_await Wait(1.5);
}

Routine LevelEndController::ClaimAttentionLoop() {
    co_await Wait(0.75);
    for (;;) {
        if (!UIManager::ScreenCovered()) GetBulbsFromAdButtonScaleAnimation();  // as the play screen's
        co_await Wait(2.5);
    }
}

void LevelEndController::GetBulbsFromAdButtonScaleAnimation() {
    Node* button = _getBulbsFromAdButtonTransform;
    Node* icon = _getBulbsFromAdButtonVideoImage;
    Node* label = _getBulbsButtonTextImage;
    Tweens::Kill(button);
    Tweens::Kill(icon);
    Tweens::Kill(label);
    auto scale = Sequence::Create();
    scale->SetTarget(button, button->LifeToken());
    scale->Append(DOScale(button, 0.8f, 0.4f));
    scale->AppendCallback([icon] {
        auto pivot = Sequence::Create();
        pivot->SetTarget(icon, icon->LifeToken());
        for (float y : {0.15f, 0.65f, 0.5f}) pivot->Append(DOPivotY(icon, y, 0.15f));
    });
    scale->Append(DOScale(button, 1.05f, 0.4f));
    scale->Append(DOScale(button, 1.f, 0.1f));
    auto turn = Sequence::Create();
    turn->SetTarget(label, label->LifeToken());
    for (float deg : {-5.58f, -15.58f, -5.58f, -10.58f}) turn->Append(DORotate(label, deg, 0.25f));
}

void LevelEndController::SetButtonsAlpha(float alpha) {
    for (CanvasGroup* g : _buttonGroups) {
        Tweens::Kill(g);
        g->SetAlpha(alpha);
    }
}

void LevelEndController::FadeButtonsIn() {
    for (CanvasGroup* g : _buttonGroups) {
        Tweens::Kill(g);
        DOFade(g, 1, 0.5f);
    }
}

void LevelEndController::StopClap() {
    if (SoundManager* sm = SoundManager::Instance()) sm->StopSound(Value("_clapSound"));
}

void LevelEndController::OnEnable() {
    UIBaseBox::OnEnable();
    // Only a screen that is being shown counts; the start-up build also enables it once.
    if (UIBaseBox::CurrentBox() != this) return;
    OnLevelCompleteUnlockNextLevel();
    if (!_showFunctionCalled) FadeButtonsIn();
}

void LevelEndController::OnDisable() {
    RoutineRunner::Stop(_claimLoop);
    RoutineRunner::StopAll(GetNode());
    _bulbsAndStarsAnimationPanel->SetActive(false);
    for (Node* n : {_getBulbsFromAdButtonTransform, _levelEndBulbsEarned, _replayLevelButton,
                    _getBulbsFromAdButtonVideoImage, _getBulbsButtonTextImage})
        Tweens::Kill(n);
    Tweens::Kill(_getBulbsFromAdButtonBGGlow);
    for (Node* icon : _bulbsAndStarsPos) Tweens::Kill(icon);
    StopClap();
    _getBulbsFromAdButtonTransform->localScale = {1, 1};
    _replayLevelButton->localScale = {1, 1};
    _levelEndBulbsEarned->localScale = {0, 0};
    SetButtonsAlpha(0);
    _getBulbsFromAdButtonBGGlow->SetAlpha(1);
    for (size_t i = 0; i < _bulbsAndStarsPos.size(); ++i) _bulbsAndStarsPos[i]->anchoredPosition = _bulbsAndStarsInitialPos[i];
    if (clapAnimationPanel->ActiveSelf()) clapAnimationPanel->SetActive(false);
    ShowHideFadePanel(false);
    _clapDone = true;
    _showFunctionCalled = false;
}

}  // namespace lx
