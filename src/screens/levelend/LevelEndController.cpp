/*
 * Shows the result of a cleared level, counts that level towards the player's progress and leads
 * on to the next screen. Awake binds the layout once; Show then fills in texts and picks the
 * panels for the current mode, and Init starts the clap, bulb and confetti routines. OnEnable
 * records the completion, while Update fills the extreme bar and handles the back key. The effects
 * live in LevelEndAnimations and report back through flags on this object, so Show has to reset
 * those flags before it starts a star count. OnDisable stops what is running and puts the nodes
 * back for the next visit.
 */
#include "screens/levelend/LevelEndController.h"

#include "ads/AdManager.h"
#include "flows/ChallengeSetFlow.h"
#include "flows/LevelEndRules.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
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
#include "screens/levelend/LevelEndSupport.h"
#include "state/GlobalData.h"
#include "ui/PlayScreen.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"
#include "ui/UIPopup.h"

namespace lx {

using namespace levelend;

namespace {

// A popup placed in a screen's own tree (the clap panel, the announcement): slides only.
class PlainPopup : public UIPopup {};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registration and binding

void LevelEndController::Register() {
    // The controller takes no properties from the layout: "type" is marked as used, and anything
    // else in the entry is rejected. Values come from the template through Value and Awake
    // instead.
    ComponentRegistry::Register("LevelEndController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<LevelEndController>();
    });
    ComponentRegistry::Register("UIPopup", [](const nlohmann::json& j) {
        LayoutProps props(j);
        auto p = std::make_unique<PlainPopup>();
        // The popup's own properties must be read before RejectUnknown, which would otherwise
        // refuse them as unknown.
        p->ReadPopupProps(props);
        props.RejectUnknown();
        return p;
    });
}

// Gives an empty string for a name the template does not define, and PlayFx relies on this to stay
// silent.
std::string LevelEndController::Value(const std::string& name) const {
    return Layout::Values(kTemplate).String(name, "");
}

void LevelEndController::PlayFx(const std::string& valueName) {
    std::string clip = Value(valueName);
    if (!clip.empty()) SoundManager::Play(clip);
}

// Makes this object the current level end, settles a pending completion, then binds nodes,
// listeners and starting states. A missing button or continue image throws a LayoutError here, at
// build time, rather than failing later on a tap.
void LevelEndController::Awake() {
    if (_instance && _instance != this) {
        LogInfo() << "LevelEndController: a second level-end screen replaces the first";
        LevelEndController* old = _instance;
        // The pointer moves before the old node is destroyed, so the old screen's OnDestroy sees
        // that it is no longer the instance and leaves the new one in place.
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
    // Show reads entries 0 to 2 for confetti, fireworks and clap in that order, so a shorter list
    // is filled up with empty names.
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
    // The popup is a component on the panel's own node, so the layout must place a UIPopup there;
    // ClapSequence uses it to slide the panel in and out.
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
        // The resting place is stored while the icons are still untouched. The flights move them
        // to the counter, and both the landing callback and OnDisable bring them back to this
        // position.
        _bulbsAndStarsInitialPos.push_back(icon->anchoredPosition);
    }

    _buttonGroups.clear();
    for (const char* name : {"TopButtons", "LevelEndButtons", "ComingSoonButtons"})
        _buttonGroups.push_back(Bind<CanvasGroup>(root, name));

    auto on = [&](Node* where, const char* name, void (LevelEndController::*fn)()) {
        Node* n = where->FindDeep(name);
        auto* b = n ? n->GetComponent<Button>() : nullptr;
        if (!b) throw LayoutError(std::string("LevelEnd: no button ") + name);
        // The member pointer is captured by value, as the listener lives on after this local
        // helper has gone.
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

    // The animation plays once per level end. Its node is hidden and made transparent at the end;
    // CelebrationSequence undoes both the next time.
    confettiAnimation->onEvent.AddListener([this](const std::string& name) {
        if (name != "end") return;
        if (auto* img = confettiAnimation->GetNode()->GetComponent<Image>()) img->SetAlpha(0);
        confettiAnimation->GetNode()->SetActive(false);
    });

    // The fireworks end on a faint frame: gone once played, back for the next level end.
    fireworksAnimation->onEvent.AddListener([this](const std::string& name) {
        if (name == "end") fireworksAnimation->GetNode()->SetActive(false);
    });

    // These nodes start hidden, and the earned-bulbs badge starts at scale 0 so that it can grow
    // from nothing in CelebrationSequence.
    _flyingBulbTemplate->SetActive(false);
    _gameModeUnlockedPopupNode->SetActive(false);
    clapAnimationPanel->SetActive(false);
    _bulbsAndStarsAnimationPanel->SetActive(false);
    fadePanel->GetNode()->SetActive(false);
    _levelEndBulbsEarned->localScale = {0, 0};
}

void LevelEndController::OnDestroy() {
    // When a newer screen has already taken over, the pointer is not this one and must stay.
    if (_instance == this) _instance = nullptr;
    LevelEndScreen::ClearInstance(this);
}

// ---------------------------------------------------------------------------------------------
// Progression

void LevelEndController::OnLevelCompleteUnlockNextLevel() {
    // OnEnable can run several times for one cleared level, for instance when the player returns
    // to this screen. The flag lets the first call count the level and turns later ones into
    // no-ops.
    if (G::levelEndShownForCurrentLevel) return;
    G::levelEndShownForCurrentLevel = true;
    G::Batch batch;  // total, pointers and the end of the pending record land in one write
    R::RecordCompletion();
    // Cleared after the completion is recorded. A pending record that survives a quit is what
    // Awake settles at the next start, so dropping it first could lose the level.
    R::ClearCompletionPending();
    G::Prefs().Save();
}

// Runs when the clap popup has gone out. A negative row means there is nothing to announce;
// otherwise the row is shown, marked as announced and saved at once, so that the mark does not
// depend on how the player leaves.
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
    // The node is hidden when the popup has finished leaving, not on the tap, or the closing
    // movement would be cut off. Until then it counts as open and Update ignores the back key.
    _gameModeUnlockedPopup->onCompleteAction = [this] { _gameModeUnlockedPopupNode->SetActive(false); };
    _gameModeUnlockedPopup->Clear();
}

// The work on the level pointers is done by R::SettleOnLeaving; this adds the save, so that the
// result is stored before another screen takes over.
void LevelEndController::SetCurrentGameModeLevelAndIncrement() {
    R::SettleOnLeaving();
    G::Prefs().Save();
}

void LevelEndController::ChangeLevel() {
    if (auto* play = PlayScreen::Instance()) play->ChangeLevelFromLevelsMenu();
}

// A screen whose template is missing (a reduced asset set) cannot be shown: the hand-over is
// logged and the caller decides where the player goes instead, so nobody is left on a dead button.
bool LevelEndController::Go(GameScreen screen) {
    UIManager* ui = UIManager::Instance();
    if (!ui || ui->GetScreenIndex(screen) < 0) {
        LogInfo() << "LevelEnd: " << GameScreenName(screen) << " is not available yet";
        return false;
    }
    ui->ShowUIPanel(screen);
    return true;
}

bool LevelEndController::ComingSoonShown() const { return ComingSoonMiddlePanel->ActiveSelf(); }

// ---------------------------------------------------------------------------------------------
// Showing the screen

void LevelEndController::Show() {
    // Tells OnEnable that the buttons are taken care of: ClapSequence brings them in after the
    // celebration, or the last line of Show does for the coming-soon panel. Without it they would
    // appear too early.
    _showFunctionCalled = true;
    _animations.SetButtonsAlpha(0);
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
        // addCoins is still set here when the clear earned a reward; CelebrationSequence resets it
        // later, once the badge is shown.
        if (play && play->addCoins) _rewardedBulbText->SetText("YOU WON +" + std::to_string(G::LevelClearReward));
        _getBulbButtonText->SetText("CLAIM +" + std::to_string(G::LevelEndAdSeenBulbBenefit));
        // Both flags must be cleared before EnableStarCounter below. That call may start the
        // extreme bar by setting the second flag, and a leftover true in the first would let the
        // buttons in before the stars are counted.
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
        // True when the player has a challenge set (-1 means none) and the level just played
        // belongs to a different one. With set 2 chosen, a level from set 2 gives false, and a
        // mode that belongs to another set gives true.
        const bool continueSet = G::CurrentChallengeSet() != -1 &&
                                 ChallengeSetFlow::SetOfMode(G::CurrentGameMode) != G::CurrentChallengeSet();
        _continueChallengeButton->SetActive(continueSet);
        // The promotion strip and the way back to the player's own challenge set share one
        // place between CLAIM and NEXT: the player's set wins it.
        _crossPromoGO->SetActive(!continueSet && R::Parse(G::PlayerLexorraLevel()) >= G::CrossPromoDisplayLevel);
        EnableStarCounter(mode != M::DailyChallengeSet);
    }
    // Comes after the texts and panels are set, so the screen does not open with the previous
    // level's content.
    UIBaseBox::Show();
    // A second Show without an OnDisable in between would otherwise leave two loops beating the
    // claim button.
    RoutineRunner::Stop(_claimLoop);
    _claimLoop = RoutineRunner::Start(GetNode(), _animations.ClaimAttentionLoop());
    // Nothing else opens this panel with its animations (a skip of a mode's last level shows
    // the screen without Init), so its buttons must come in here or they stay invisible.
    if (G::ShowCommingSoonDirectly) _animations.FadeButtonsIn();
}

void LevelEndController::SetLevelText() {
    // A mode without a title leaves the text as it was.
    if (auto title = R::Title(G::CurrentGameMode)) _levelNumber->SetText(*title);
}

void LevelEndController::SetLevelEndText() {
    const M mode = G::CurrentGameMode;
    // The key that picks the closing text is the daily level in daily mode, otherwise the current
    // level of the mode's ladder; a mode without a ladder uses 0.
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

float LevelEndController::ExtremeFill() const { return _extremeLevelFillImage->fillAmount; }

// Has two separate jobs: moving the extreme bar that PlayStarCountAnimation set up, and answering
// the device back key.
void LevelEndController::Update() {
    if (G::CurrentGameMode == M::ExtremeChallenge && _playExtremeLevelStarCounterAnimation) {
        float f = _extremeLevelFillImage->fillAmount;
        if (f < _fillAmountExtremeChallenge) {
            // A quarter of the bar per second, whatever the frame rate: a target of 0.5 takes
            // about 2 s and a full bar 4 s. The last step can pass the target by a fraction of a
            // frame's growth, but not go above 1.
            f = std::min(1.f, f + 0.25f * Time::DeltaTime());
            _extremeLevelFillImage->SetFillAmount(f);
            // At most one star is lit per frame; a negative result means none is due yet.
            int star = R::ExtremeStarToLight(f, _extremeLit);
            if (star >= 0) _animations.LightExtremeStar(star);
            Scene::RequestUpdateIn(0);  // the fill moves every frame; the loop must not sleep
        } else {
            _animations.StarPulse(_extremeLevelTotalStarsEarnedImageTransform, 0, false, false);
            // The flag is set directly as the total starts its pulse, so ClapSequence does not
            // wait for that pulse to end. A target of 0 arrives here on the first update.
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

// Starts the celebration for the panel that Show has prepared. Without effects it writes the full
// balance to the counter and starts no routine.
void LevelEndController::Init(bool showEffects) {
    _animations.SetButtonsAlpha(0);
    if (!showEffects) {
        _bulbCounterText->SetText(G::BulbCounter());
        return;
    }
    // Stays up during the celebration; ClapSequence takes it down, and OnDisable does so if the
    // screen closes first.
    ShowHideFadePanel(true);
    RoutineRunner::Start(GetNode(), _animations.ClapSequence());
    PlayScreen* play = PlayScreen::Instance();
    if (play && play->addCoins) {
        // The balance already holds the reward, so the counter starts below it and
        // LevelClearBulbFlight counts up from this text. With a balance of 120 and a reward of 10
        // it shows 110 and ends on 120.
        _bulbCounterText->SetText(std::to_string(Balance() - G::LevelClearReward));
        RoutineRunner::Start(GetNode(), _animations.LevelClearBulbFlight());
    } else {
        _bulbCounterText->SetText(G::BulbCounter());
    }
    RoutineRunner::Start(GetNode(), _animations.CelebrationSequence());
}

void LevelEndController::OnClick_GetBulbsFromAdButton() {
    _animations.StopClap();
    SoundManager::PlayClick();
    LogEvent("c_rewarded_endlevelclaim5x_Level" + G::PlayerCurrentLexorraLevel());
    // The click is logged before this test, so it is recorded even when no ad can be shown.
    if (!AdManager::IsInitialized()) return;
    AdManager::ShowRewarded(G::LevelEndAdSeenBulbBenefit);
    // The reward can arrive after this screen has been destroyed, for example when a newer one
    // replaced it. The weak token lets the callback notice that before it touches this object.
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([this, life] {
        if (life.expired()) return;
        RoutineRunner::Start(GetNode(), _animations.VideoBulbFlight(G::MainGameAdSeenBulbBenefit));
    });
}

void LevelEndController::ShowRewardedAd() {
    AdManager::ShowRewarded(G::MainGameAdSeenBulbBenefit);
    std::weak_ptr<void> life = GetNode()->LifeToken();
    AdManager::RewardAdUpdate.Subscribe([this, life] {
        // The same guard as for the claim button: the callback holds a bare this, which is usable
        // just as long as the node lives.
        if (life.expired()) return;
        RoutineRunner::Start(GetNode(), _animations.VideoBulbFlight(G::MainGameAdSeenBulbBenefit));
    });
}

void LevelEndController::OnEnable() {
    UIBaseBox::OnEnable();
    // Only a screen that is being shown counts; the start-up build also enables it once.
    if (UIBaseBox::CurrentBox() != this) return;
    // Progress is counted when the screen appears and not when a button is tapped, so leaving by
    // any route keeps the level.
    OnLevelCompleteUnlockNextLevel();
    // When the screen is enabled again without Show, no ClapSequence is on its way, so the buttons
    // have to come in here.
    if (!_showFunctionCalled) _animations.FadeButtonsIn();
}

// Works in a fixed order: routines stop first, since they could start new tweens; then tweens are
// killed, since they would overwrite the values; then the nodes are reset. New endless tweens or
// routines on this screen need an entry here too.
void LevelEndController::OnDisable() {
    RoutineRunner::Stop(_claimLoop);
    RoutineRunner::StopAll(GetNode());
    _bulbsAndStarsAnimationPanel->SetActive(false);
    // The badge's pulse, like the glow's below, loops for ever and would go on behind the next
    // screen if it were not killed.
    for (Node* n : {_getBulbsFromAdButtonTransform, _levelEndBulbsEarned, _replayLevelButton,
                    _getBulbsFromAdButtonVideoImage, _getBulbsButtonTextImage})
        Tweens::Kill(n);
    Tweens::Kill(_getBulbsFromAdButtonBGGlow);
    for (Node* icon : _bulbsAndStarsPos) Tweens::Kill(icon);
    _animations.StopClap();
    _getBulbsFromAdButtonTransform->localScale = {1, 1};
    _replayLevelButton->localScale = {1, 1};
    // Back to nothing, so the badge stays unseen on a level end without a reward and grows in
    // again on one that has it.
    _levelEndBulbsEarned->localScale = {0, 0};
    _animations.SetButtonsAlpha(0);
    _getBulbsFromAdButtonBGGlow->SetAlpha(1);
    // An icon stopped in mid-flight has not reached the callback that takes it home, so its
    // position is restored here.
    for (size_t i = 0; i < _bulbsAndStarsPos.size(); ++i) _bulbsAndStarsPos[i]->anchoredPosition = _bulbsAndStarsInitialPos[i];
    if (clapAnimationPanel->ActiveSelf()) clapAnimationPanel->SetActive(false);
    // The stopped ClapSequence can no longer lift the fade panel, and a panel left active would
    // block the back key on the next visit.
    ShowHideFadePanel(false);
    // Leaves no clap outstanding; ClapSequence sets the flag to false again when it starts.
    _clapDone = true;
    _showFunctionCalled = false;
}

}  // namespace lx
