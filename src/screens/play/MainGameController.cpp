/*
 * Runs the play screen: it binds the layout, prepares a board, takes letters, checks the answer
 * and hands a solved level to the next screen. Show sets the labels and allows a reset, OnEnable
 * then starts InitLevel, and key presses arrive through SetAnswerText, which leads to CheckResult
 * and, on a match, to LevelCleared. The typed answer lives in several places that must stay in
 * step: currentAnswer, buttonAndTextIndexes, the slot labels and GlobalData's click counter.
 * _disableImage blocks input while a routine changes the board, so a path that raises it has to
 * see to it that it comes down again.
 */
#include "screens/play/MainGameController.h"

#include <algorithm>

#include "ads/AdManager.h"
#include "flows/PlayServices.h"
#include "platform/Button.h"
#include "platform/CanvasGroup.h"
#include "platform/ComponentRegistry.h"
#include "platform/HorizontalLayout.h"
#include "platform/Image.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "platform/Text.h"
#include "platform/Tween.h"
#include "platform/TweenShortcuts.h"
#include "screens/play/MainGameButton.h"
#include "screens/play/PlayScreenSupport.h"
#include "state/GlobalData.h"
#include "state/PlayRules.h"
#include "ui/GameManager.h"
#include "ui/GeneralPopupController.h"
#include "ui/ShowHintDialog.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

using namespace playscreen;

namespace {

template <class T> T* Optional(Node* root, const std::string& name) {
    Node* n = root->FindDeep(name);
    if (!n) return nullptr;
    if constexpr (std::is_same_v<T, Node>) return n;
    else return n->GetComponent<T>();
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Registration and binding

void MainGameController::Register() {
    // Awake binds one MainGameButton per letter, so the key type is registered together with the
    // screen.
    MainGameButton::Register();
    ComponentRegistry::Register("MainGameController", [](const nlohmann::json& json) {
        LayoutProps props(json);
        props.MarkUsed("type");
        auto c = std::make_unique<MainGameController>();
        c->_maxLettersPerRow = props.Int("maxLettersPerRow", c->_maxLettersPerRow);
        props.RejectUnknown();
        return c;
    });
}

// Looked up in the template's values at each call; def is the answer for a name the layout does
// not set.
std::string MainGameController::Value(const std::string& name, const std::string& def) const {
    return Layout::Values(kTemplate).String(name, def);
}

void MainGameController::Awake() {
    if (_instance && _instance != this) LogInfo() << "MainGameController: a second play screen replaces the first";
    _instance = this;
    // Other screens reach the board through PlayScreen::Instance(), as the levels list does when a
    // cell is tapped.
    PlayScreen::SetInstance(this);
    Node* root = GetNode();
    auto values = Layout::Values(kTemplate);
    normalAnswerColor = values.ColorValue("normalAnswerColor");
    correctAnswerColor = values.ColorValue("correctAnswerColor");
    puzzlebuttonTextDisableColor = values.ColorValue("puzzlebuttonTextDisableColor");
    // At least three colours are kept, with white filling the gap: a layout that names one gets
    // that one and two whites. The timer bar indexes this list without checking its size.
    _extremeLevelProgressBarColors.clear();
    for (auto& s : values.StringList("_extremeLevelProgressBarColors"))
        _extremeLevelProgressBarColors.push_back(LayoutProps::ParseColor(s, "_extremeLevelProgressBarColors"));
    while (_extremeLevelProgressBarColors.size() < 3) _extremeLevelProgressBarColors.push_back(Color::White());
    hardLevelHeaderList = values.StringList("hardLevelHeaderList");
    _wordPetalTutorialSprites = values.StringList("_wordPetalTutorialSprites");

    _levelText = Bind<Text>(root, "_levelText");
    _hardLevelNumberText = Bind<Text>(root, "_hardLevelNumberText");
    hardLevelHeaderObject = Bind<Node>(root, "hardLevelHeaderObject");
    _bulbCounterText = Bind<Text>(root, "_bulbCounterText");
    _bulbHitText = Bind<Text>(root, "_bulbHitText");
    _bulbHelpText = Bind<Text>(root, "_bulbHelpText");
    _bulbSkipText = Bind<Text>(root, "_bulbSkipText");
    _skipButtonGO = Bind<Node>(root, "SkipLevel");
    _skipButtonBulbAndTextHolderObject = Bind<Node>(root, "_skipButtonBulbAndTextHolderObject");
    _puzzleImage = Bind<Image>(root, "_puzzleImage");
    _wordPetalsPuzzleImage = Bind<Node>(root, "_wordPetalsPuzzleImage");
    // Ordered by word and then by half, so half A of word w sits at 2 * w and half B right after
    // it: index 3 is the second word's B.
    const char* petals[6] = {"_firstWordATextTMP",  "_firstWordBTextTMP", "_secondWordATextTMP",
                             "_secondWordBTextTMP", "_thirdWordATextTMP", "_thirdWordBTextTMP"};
    for (int i = 0; i < 6; ++i) _petalTexts[i] = Bind<Text>(root, petals[i]);
    _riddlePuzzleTextTMP = Bind<Text>(root, "_riddlePuzzleTextTMP");
    _levelTypeTextTMP = Bind<Text>(root, "_levelTypeTextTMP");
    // The text's parent is kept because the label is shown and hidden together with its container.
    _levelTypeContainer = _levelTypeTextTMP->GetNode()->Parent();
    _rowFirst = Bind<Node>(root, "answerTextHolderHFirst");
    _rowSecond = Bind<Node>(root, "answerTextHolderHSecond");
    answerButtonHolder = Bind<Node>(root, "answerButtonHolder");
    underscoreHolder = Bind<Node>(root, "underscoreHolder");
    _disableImage = Bind<Node>(root, "_disableImage");
    _correctAnswerImage = Bind<Image>(root, "_correctAnswerImage");
    mainPanelBottom = Bind<Node>(root, "mainPanelBottom");
    _middlePanel = Bind<Node>(root, "_middlePanel");
    _rateusPanel = Bind<Node>(root, "_rateusPanel");
    _challengeLevelCompletionPanel = Bind<Node>(root, "_challengeLevelCompletionPanel");
    _extremeLevelStarProgressBarGO = Bind<Node>(root, "_extremeLevelStarProgressBarGO");
    _extremeLevelStarProgressBarFillImage = Bind<Image>(root, "_extremeLevelStarProgressBarFillImage");
    _tutorialHand = Bind<Node>(root, "_tutorialHand");
    _puzzleImageDuplicate = Bind<Node>(root, "_puzzleImageDuplicate");
    topAreaParent = Bind<Node>(root, "topAreaParent");
    _wordPetalTutorialLevelGO = Bind<Node>(root, "_wordPetalTutorialLevelGO");
    _wordPetalTutorialImage = Bind<Image>(root, "_wordPetalTutorialImage");
    _tutorialThirdLevelGO = Bind<Node>(root, "_tutorialThirdLevelGO");
    _thirdLevelTutorialCloseGroup = Bind<CanvasGroup>(root, "ThirdLevelTutorialCloseButton");
    ratingSubmissionButton = Bind<Button>(root, "RateusSubmitButton");
    refreshButton = Bind<Button>(root, "RefreshButton");
    backspaceButton = Bind<Button>(root, "BackspaceButton");
    _hintButton = Bind<Node>(root, "HintButton");
    _revealButton = Bind<Node>(root, "RevealeAnswer");
    _claimButton = Bind<Node>(root, "RewardBulbsButton");
    _bulbIconTemplate = Bind<Node>(root, "_bulbIconTemplate");
    _rateusStars.clear();
    for (int i = 1; i <= 5; ++i) {
        auto* star = Bind<Button>(root, "RateusStar" + std::to_string(i));
        _rateusStars.push_back(star->GetNode()->GetComponent<Image>());
        // i is captured by value, so each star reports its own rating from 1 to 5, while its image
        // sits at i - 1 in the list.
        star->onClick.AddListener([this, i] { OnClick_RateusStarButton(i); });
    }

    mainGameButtonsList.clear();
    // The list follows the order of KeyboardLetters, so position i in one is position i in the
    // other; HandlePhysicalKeys and the stored key indexes depend on it.
    for (char c : PlayRules::KeyboardLetters) {
        auto* key = Bind<MainGameButton>(root, std::string("Key_") + c);
        mainGameButtonsList.push_back(key);
    }

    auto on = [&](const char* name, void (MainGameController::*fn)()) { return BindClick(root, name, this, fn); };
    // Only these eight are switched together by InitLevel and EnableDisableScreenButtons.
    screenButtons.clear();
    screenButtons.push_back(on("HintButton", &MainGameController::OnClick_HintButton));
    screenButtons.push_back(on("RevealeAnswer", &MainGameController::OnClick_RevealeAnswer));
    screenButtons.push_back(on("SkipLevel", &MainGameController::OnClick_SkipLevel));
    screenButtons.push_back(on("RewardBulbsButton", &MainGameController::OnClick_RewardBulbsButton));
    screenButtons.push_back(on("GetMoreBulbsFromAdButton", &MainGameController::OnClick_GetMoreBulbsFromAdButton));
    screenButtons.push_back(on("SettingsButton", &MainGameController::OnClick_SettingsButton));
    screenButtons.push_back(on("HomeButton", &MainGameController::OnClick_HomeButton));
    screenButtons.push_back(on("LevelsButton", &MainGameController::OnClick_LevelsButton));
    // Kept out of screenButtons: whether refresh and backspace react depends on letters being
    // typed, which EnableDisableRefreshButton handles.
    on("RefreshButton", &MainGameController::OnClick_RefreshButton);
    on("BackspaceButton", &MainGameController::OnClick_BackspaceButton);
    on("WordPetalTutorialCloseButton", &MainGameController::OnClick_WordPetalTutorialCloseButton);
    on("ThirdLevelTutorialCloseButton", &MainGameController::OnClick_ThirdLevelTutorialCloseButton);
    on("RateusSubmitButton", &MainGameController::OnClick_RateusSubmitButton);

    // The row's layout is optional; without it _rowSpacing keeps the value it had.
    if (auto* h = _rowFirst->GetComponent<HorizontalLayout>()) _rowSpacing = h->spacing;
    _rowFirstY = _rowFirst->anchoredPosition.y;
    _rowSecondY = _rowSecond->anchoredPosition.y;

    _bulbIconTemplate->SetActive(false);
    _tutorialHand->SetActive(false);
    _puzzleImageDuplicate->SetActive(false);
}

void MainGameController::OnDestroy() {
    // Closes a batch that a cut-off clear left open, so its writes are not held back by a screen
    // that is gone.
    _clearBatch.reset();
    if (_instance == this) _instance = nullptr;
    PlayScreen::ClearInstance(this);
}

// Takes the name of a layout value, not of a sound; a value that is missing or empty plays
// nothing.
void MainGameController::PlayFx(const std::string& valueName) {
    std::string name = Value(valueName);
    if (!name.empty()) SoundManager::Play(name);
}

// ---------------------------------------------------------------------------------------------
// Showing the screen and preparing the board

void MainGameController::Show() {
    // Must be set before the box opens, because OnEnable rebuilds the board only while it is true.
    // The first typed letter or a reveal clears it, so a screen that is merely re-enabled keeps
    // the letters already placed.
    _allowReset = true;
    // false, because OnEnable starts InitLevel; true here could start it twice.
    PreInitLevelInitializations(false);
    UIBaseBox::Show();
}

void MainGameController::OnEnable() {
    UIBaseBox::OnEnable();
    if (_allowReset) {
        // The blocker goes up before the routine starts and comes down at its end, so no key lands
        // on a half-built board.
        SetDisableImageState(true);
        StartInitLevel();
    }
}

void MainGameController::OnDisable() {
    _clearBatch.reset();  // a clear cut short still reaches the disk, never an open batch
    RoutineRunner::Stop(_buttonBounce);
    RoutineRunner::Stop(_claimBounce);
    // The attention loops may be stopped in mid-bounce, so the tweens are killed and the scale is
    // put back by hand; otherwise a button could come back enlarged.
    for (Node* n : {_hintButton, _revealButton, _claimButton, _skipButtonGO}) {
        Tweens::Kill(n, true);
        n->localScale = {1, 1};
    }
}

void MainGameController::StartInitLevel() {
    // Does nothing while the node is inactive. In that case OnEnable starts the level later,
    // provided _allowReset is set.
    if (GetNode()->ActiveInHierarchy()) RoutineRunner::Start(GetNode(), InitLevel());
}

// Clears the old board and does not build the new one; the levels list shows the play panel right
// after this call.
void MainGameController::ChangeLevelFromLevelsMenu() { ResetBoard(true); }

// The level number of the mode being played. Most pointers are stored as text and parsed
// leniently; the rewarded hard level and the daily challenge are already numbers. A mode outside
// the switch gives 1.
int MainGameController::GetLevelKey() const {
    auto p = [](const std::string& s) { return GlobalData::ParseIntLenient(s); };
    switch (GlobalData::CurrentGameMode) {
        case M::Lexorra: return p(GlobalData::PlayerCurrentLexorraLevel());
        case M::Dingbats: return p(GlobalData::PlayerCurrentDingbatsLevel());
        case M::WordPetals: return p(GlobalData::PlayerCurrentWordPetalsLevel());
        case M::HardLevelsRewarded: return GlobalData::CurrentRewardedHardLevel();
        case M::HardLevelsNonRewarded: return p(GlobalData::PlayerCurrentNonRewardedHardLevel());
        case M::ExtremeChallenge: return p(GlobalData::PlayerCurrentExtremeChallengeLevel());
        case M::AnimalChallengeSet: return p(GlobalData::PlayerCurrentAnimalChallengeLevel());
        case M::FruitsAndVeggiesChallengeSet: return p(GlobalData::PlayerCurrentFruitsAndVeggiesChallengeLevel());
        case M::CarBrandsChallengeSet: return p(GlobalData::PlayerCurrentCarBrandsChallengeLevel());
        case M::GirlNamesChallengeSet: return p(GlobalData::PlayerCurrentGirlNamesChallengeLevel());
        case M::FlowerNamesChallengeSet: return p(GlobalData::PlayerCurrentFlowerNamesChallengeLevel());
        case M::BoyNamesChallengeSet: return p(GlobalData::PlayerCurrentBoyNamesChallengeLevel());
        case M::DailyChallengeSet: return GlobalData::PlayerCurrentDailyChallengeLevel();
        case M::MoviesChallengeSet: return p(GlobalData::PlayerCurrentMoviesChallengeLevel());
        case M::RiddlesChallengeSet: return p(GlobalData::PlayerCurrentRiddlesChallengeLevel());
    }
    return 1;
}

// The level number as the mode's pointer stores it (events and titles use it).
std::string MainGameController::CurrentLevelText() const {
    switch (GlobalData::CurrentGameMode) {
        case M::Lexorra: return GlobalData::PlayerCurrentLexorraLevel();
        case M::Dingbats: return GlobalData::PlayerCurrentDingbatsLevel();
        case M::WordPetals: return GlobalData::PlayerCurrentWordPetalsLevel();
        case M::HardLevelsRewarded: return std::to_string(GlobalData::CurrentRewardedHardLevel());
        case M::HardLevelsNonRewarded: return GlobalData::PlayerCurrentNonRewardedHardLevel();
        case M::ExtremeChallenge: return GlobalData::PlayerCurrentExtremeChallengeLevel();
        case M::AnimalChallengeSet: return GlobalData::PlayerCurrentAnimalChallengeLevel();
        case M::FruitsAndVeggiesChallengeSet: return GlobalData::PlayerCurrentFruitsAndVeggiesChallengeLevel();
        case M::CarBrandsChallengeSet: return GlobalData::PlayerCurrentCarBrandsChallengeLevel();
        case M::GirlNamesChallengeSet: return GlobalData::PlayerCurrentGirlNamesChallengeLevel();
        case M::FlowerNamesChallengeSet: return GlobalData::PlayerCurrentFlowerNamesChallengeLevel();
        case M::BoyNamesChallengeSet: return GlobalData::PlayerCurrentBoyNamesChallengeLevel();
        case M::DailyChallengeSet: return std::to_string(GlobalData::PlayerCurrentDailyChallengeLevel());
        case M::MoviesChallengeSet: return GlobalData::PlayerCurrentMoviesChallengeLevel();
        case M::RiddlesChallengeSet: return GlobalData::PlayerCurrentRiddlesChallengeLevel();
    }
    return "1";
}

// Takes the current level first and the highest second, the reverse of the pair that
// PlayerCurrentAndHighestLevelsInCurrentGameMode returns, so arguments are easily swapped.
void MainGameController::SetLevelsOfMode(GameModes mode, int current, int highest) {
    auto c = std::to_string(current), h = std::to_string(highest);
    switch (mode) {
        case M::Lexorra: GlobalData::SetPlayerCurrentLexorraLevel(c); GlobalData::SetPlayerLexorraLevel(h); break;
        case M::Dingbats: GlobalData::SetPlayerCurrentDingbatsLevel(c); GlobalData::SetPlayerDingbatsLevel(h); break;
        case M::WordPetals:
            GlobalData::SetPlayerCurrentWordPetalsLevel(c); GlobalData::SetPlayerWordPetalsLevel(h); break;
        case M::HardLevelsNonRewarded:
            GlobalData::SetPlayerCurrentNonRewardedHardLevel(c); GlobalData::SetPlayerNonRewardedHardLevel(h); break;
        case M::ExtremeChallenge:
            GlobalData::SetPlayerCurrentExtremeChallengeLevel(c); GlobalData::SetPlayerExtremeChallengeLevel(h); break;
        case M::AnimalChallengeSet:
            GlobalData::SetPlayerCurrentAnimalChallengeLevel(c); GlobalData::SetPlayerAnimalChallengeLevel(h); break;
        case M::FruitsAndVeggiesChallengeSet:
            GlobalData::SetPlayerCurrentFruitsAndVeggiesChallengeLevel(c);
            GlobalData::SetPlayerFruitsAndVeggiesChallengeLevel(h);
            break;
        case M::CarBrandsChallengeSet:
            GlobalData::SetPlayerCurrentCarBrandsChallengeLevel(c); GlobalData::SetPlayerCarBrandsChallengeLevel(h); break;
        case M::GirlNamesChallengeSet:
            GlobalData::SetPlayerCurrentGirlNamesChallengeLevel(c); GlobalData::SetPlayerGirlNamesChallengeLevel(h); break;
        case M::FlowerNamesChallengeSet:
            GlobalData::SetPlayerCurrentFlowerNamesChallengeLevel(c); GlobalData::SetPlayerFlowerNamesChallengeLevel(h);
            break;
        case M::BoyNamesChallengeSet:
            GlobalData::SetPlayerCurrentBoyNamesChallengeLevel(c); GlobalData::SetPlayerBoyNamesChallengeLevel(h); break;
        case M::MoviesChallengeSet:
            GlobalData::SetPlayerCurrentMoviesChallengeLevel(c); GlobalData::SetPlayerMoviesChallengeLevel(h); break;
        case M::RiddlesChallengeSet:
            GlobalData::SetPlayerCurrentRiddlesChallengeLevel(c); GlobalData::SetPlayerRiddlesChallengeLevel(h); break;
        // The rewarded hard level and the daily challenge are not written here.
        default: break;
    }
}

void MainGameController::SetDisableImageState(bool state) {
    _disableImage->SetActive(state);
    // Moved to the end of its siblings so that it lies over those added since it was last raised.
    if (state) _disableImage->SetAsLastSibling();
}

bool MainGameController::DisableImageState() const { return _disableImage->ActiveSelf(); }

// Empties both the view and the typed state. The flag says whether this call handles the blocker
// itself; InitLevel passes false because the blocker must stay up after the reset, until the new
// board is ready.
void MainGameController::ResetBoard(bool changeDisableImageState) {
    if (changeDisableImageState) SetDisableImageState(true);
    for (Node* row : {_rowFirst, _rowSecond}) {
        for (auto& child : row->Children()) {
            child->SetActive(false);
            child->Destroy();
        }
    }
    _rowSecond->SetActive(false);
    // The index -1 also empties buttonAndTextIndexes, besides hiding refresh and backspace.
    EnableDisableRefreshButton(false, -1);
    correctLettersButtonIndex.clear();
    _instantiatedTextsAndUnderscores.clear();
    _wordsInTemporaryCurrentAnswer.clear();
    currentAnswer.clear();
    puzzleAnswer.clear();
    // With a maximum of 0, MainGameButton::Press refuses letters until the next board sets its own
    // limit.
    GlobalData::MaxNumberOfKeyboardClicksAllowed = 0;
    GlobalData::CurrentNumberOfKeyboardClicks = 0;
    if (changeDisableImageState) SetDisableImageState(false);
}

// Sets up what surrounds the board: costs, music, visible buttons, the timer bar and the rate-us
// decision. The puzzle itself is left to InitLevel, which starts from here only when
// startInitLevel is true.
void MainGameController::PreInitLevelInitializations(bool startInitLevel) {
    // A cost of 25 reads "x25".
    auto costLabel = [](int cost) {
        std::string label = std::to_string(cost);
        label.insert(label.begin(), 'x');
        return label;
    };
    _bulbHitText->SetText(costLabel(GlobalData::HintCost()));
    _bulbHelpText->SetText(costLabel(GlobalData::AnswerRevealCost()));
    _bulbSkipText->SetText(costLabel(GlobalData::SkipLevelCost()));
    _skipButtonBulbAndTextHolderObject->SetActive(true);
    _riddlePuzzleTextTMP->GetNode()->SetActive(false);
    _levelTypeContainer->SetActive(false);
    // A level solved with the Word Petals tutorial still open must not carry it on to the next
    // board (another flower or another mode's picture); InitLevel shows it again on Word Petals 1.
    if (_wordPetalTutorialLevelGO->ActiveSelf()) {
        RoutineRunner::Stop(_petalsAnimation);
        _wordPetalTutorialLevelGO->SetActive(false);
    }
    PlayBackgroundMusic();
    const M mode = GlobalData::CurrentGameMode;
    // A daily challenge cannot be skipped, so its button is hidden.
    _skipButtonGO->SetActive(mode != M::DailyChallengeSet);
    _challengeLevelCompletionPanel->SetActive(false);  // re-enabled below rebuilds the row
    _challengeLevelCompletionPanel->SetActive(PlayServices::PlayingAcceptedChallengeSet());
    // A rewarded hard level shows no skip price and no timer bar, and it passes by both the
    // level-range check and the rate-us decision.
    if (mode == M::HardLevelsRewarded) {
        _skipButtonBulbAndTextHolderObject->SetActive(false);
        _extremeLevelStarProgressBarGO->SetActive(false);
        _board.LoadPuzzleImage();
    } else {
        if (mode == M::Dingbats || mode == M::WordPetals || mode == M::Lexorra) {
            auto [highest, current] = GlobalData::PlayerCurrentAndHighestLevelsInCurrentGameMode();
            int count = PlayRules::LevelCount(mode);
            // Past the last level the player starts over, while the highest level stays at the
            // end: with 100 levels and a highest of 101, current becomes 1 and highest 100.
            if (highest > count || current > count) SetLevelsOfMode(mode, 1, count);
        }
        if (mode == M::ExtremeChallenge) {
            _extremeLevelStarProgressBarGO->SetActive(true);
            // The time left, the fill and the colour index are reset together, since Update
            // changes the bar's colour only when the index differs from _barColour.
            _timeLeftInExtremeChallenge = GlobalData::ExtremeChallengeMaxTime;
            _fillAmountExtremeChallenge = 1;
            _extremeLevelStarProgressBarFillImage->SetFillAmount(1);
            _barColour = 0;
            _extremeLevelStarProgressBarFillImage->SetColor(_extremeLevelProgressBarColors[0]);
        } else {
            _extremeLevelStarProgressBarGO->SetActive(false);
        }
        _rateUs.DecideRateUs();
    }
    if (startInitLevel) StartInitLevel();
}

// Builds the board in three steps: clear the old state, fill in the puzzle one frame later, then
// fix the layout after a short wait. The blocker raised by OnEnable stays up in between and is
// lowered at the end, except when the tutorial popup takes over.
Routine MainGameController::InitLevel() {
    ResetBoard(false);
    GlobalData::ShowCommingSoonDirectly = false;
    SetInitLevelEvents();
    SetInitLevelMilestoneEvents();
    _levelCleared = false;
    _board.SetLevelText();
    RefreshBulbLabel();
    puzzleAnswer.clear();
    currentAnswer.clear();
    // A fade still running from the last clear would bring the picture back after it is hidden.
    Tweens::Kill(_correctAnswerImage);
    _correctAnswerImage->GetNode()->SetActive(false);
    _correctAnswerImage->SetAlpha(0);
    co_await NextFrame();

    // Fetched before the steps below, since the hard-level check and the developer's answer both
    // receive the phrase.
    puzzleAnswer = GetPuzzlePhrase();
    CheckIfHardLevelExist(puzzleAnswer);
    // Comes after SetLevelText so that its title wins, and the flag is used up here so the next
    // level gets its normal title again.
    if (isRateUs) {
        ChangeStateOfHardLevelHeader(false);
        _levelText->SetText("RATE US");
        isRateUs = false;
    }
    _board.FillPuzzleWithLetters();
    for (auto* b : screenButtons) b->SetInteractable(true);
    _board.InstantiateUnderscore();
    if (GlobalData::DeveloperMode()) GameManager::DeveloperModeAnswer(puzzleAnswer);
    co_await Wait(0.35);

    for (Node* row : {_rowFirst, _rowSecond})
        if (auto* h = row->GetComponent<HorizontalLayout>()) {
            // The row is rebuilt before it is frozen, so the arrangement that stays is the one
            // that includes the new slots.
            h->Rebuild();
            h->frozen = true;
        }
    // Copied after the rows are rebuilt, so that letters and underscores share one width.
    answerButtonHolder->sizeDelta.x = underscoreHolder->Size().x;
    Node::MarkSceneDirty();

    const int key = GetLevelKey();
    const M mode = GlobalData::CurrentGameMode;
    // On the first main level of a new player the popup is shown with the blocker still up, and
    // this routine ends without lowering it. If the popup cannot be made, or has no UIPopup, the
    // blocker comes down here and the hand guides the player.
    if (key == 1 && !GlobalData::TutorialsCompleted() && mode == M::Lexorra) {
        if (auto* ui = Ui()) {
            Node* popup = ui->InstantiateUIObject(GameScreen::Tutorials, false);
            if (auto* box = popup ? popup->GetComponent<UIPopup>() : nullptr) box->Show();
            else {
                // No tutorial popup to release the board: guide the player at once.
                SetDisableImageState(false);
                TutorialHand();
            }
        } else {
            SetDisableImageState(false);
            TutorialHand();
        }
        // Leaves before the attention loops start, so nothing bounces during the first tutorial.
        co_return;
    }
    if (key == 1 && !GlobalData::WordPetalsTutorialCompleted() && mode == M::WordPetals) {
        ShowWordPetalsTutorial(true);
    } else {
        // The old loops are stopped first, because a board can be rebuilt without OnDisable in
        // between, and two loops would then pull at the same buttons.
        RoutineRunner::Stop(_buttonBounce);
        RoutineRunner::Stop(_claimBounce);
        _buttonBounce = RoutineRunner::Start(GetNode(), _assists.AttentionLoop(5, 20, false));
        _claimBounce = RoutineRunner::Start(GetNode(), _assists.AttentionLoop(3, 3, true));
    }
    SetDisableImageState(false);
}

Node* MainGameController::SlotTick(int i) const {
    Node* slot = Slot(i);
    // The tick is the slot node's second child; a position outside the answer gives null, which
    // callers must test.
    return slot ? slot->Child(1) : nullptr;
}

// Positions count from 0 over the answer's letters. The list holds the labels, so the slot is the
// label's parent.
Node* MainGameController::Slot(int i) const {
    if (i < 0 || i >= int(_instantiatedTextsAndUnderscores.size())) return nullptr;
    return _instantiatedTextsAndUnderscores[size_t(i)]->GetNode()->Parent();
}

// ---------------------------------------------------------------------------------------------
// Typing, taking back and checking

void MainGameController::SetSlotColour(int slot, Color c, float duration) {
    if (slot < 0 || slot >= int(_instantiatedTextsAndUnderscores.size())) return;
    Text* label = _instantiatedTextsAndUnderscores[size_t(slot)];
    // A colour tween still running would overwrite the new colour. A duration of 0 sets it at
    // once.
    Tweens::Kill(label);
    if (duration > 0) DOColor(label, c, duration);
    else label->SetColor(c);
    // The second cue beside the colour: a tick under every letter of a right word.
    if (Node* tick = SlotTick(slot))
        tick->SetActive(c.a > 0 && c == correctAnswerColor);
}

// Puts a pressed letter into the slot named by the click counter, records it and checks the
// answer. The caller raises the counter after this returns, so here it still holds the number of
// letters placed before: 0 for the first one.
void MainGameController::SetAnswerText(const std::string& buttonLetter, int buttonIndex) {
    // From here on there is something to lose, so a mere re-enabling no longer rebuilds the board.
    _allowReset = false;
    int slot = GlobalData::CurrentNumberOfKeyboardClicks;
    if (slot >= 0 && slot < int(_instantiatedTextsAndUnderscores.size())) {
        Text* label = _instantiatedTextsAndUnderscores[size_t(slot)];
        Tweens::Kill(label);
        // An emptied slot keeps its label and is only transparent, so the alpha must be restored
        // along with the text.
        label->SetAlpha(1);
        label->SetText(buttonLetter);
    }
    // Called before the counter rises, because it records the slot as counter + 1.
    EnableDisableRefreshButton(true, buttonIndex);
    CheckResult(buttonLetter);
    if (!GlobalData::TutorialsCompleted() && GlobalData::CurrentGameMode == M::Lexorra && _tutorialHand->ActiveSelf()) {
        // The counter rises after this call: count the letter just placed.
        GlobalData::CurrentNumberOfKeyboardClicks += 1;
        // For the second letter the counter goes from 1 to 2 for this call and back to 1, and the
        // key's Press then raises it to 2 for good.
        MoveHandToButton();
        GlobalData::CurrentNumberOfKeyboardClicks -= 1;
        // The guided key is disabled so that it is not pressed twice; MainGameButton::Init enables
        // it again for the next board.
        if (buttonIndex >= 0 && buttonIndex < int(mainGameButtonsList.size()))
            mainGameButtonsList[size_t(buttonIndex)]->SetEnabled(false);
    }
    // A solved level keeps the blocker up, as LevelCleared still has to run its course.
    if (!_levelCleared) SetDisableImageState(false);
}

// Hides one letter, with index counted from 1, and lowers the counter. currentAnswer and
// buttonAndTextIndexes are left alone, so the caller has to bring them in line.
void MainGameController::RemoveTextFromAnswer(int index) {
    int slot = index - 1;
    if (slot >= 0 && slot < int(_instantiatedTextsAndUnderscores.size()))
        SetSlotColour(slot, WithAlpha(normalAnswerColor, 0), 0);
    GlobalData::CurrentNumberOfKeyboardClicks -= 1;
}

// Does two jobs: it fades refresh and backspace in or out, and it keeps the list of typed letters.
// An index of -1 empties that list; another value appends the key with its slot counted from 1, so
// key 4 pressed first is stored as (4, 1).
void MainGameController::EnableDisableRefreshButton(bool stateEnable, int index) {
    // Fades follow the wanted state, not the button's interactable flag, so a letter taken
    // back while the fade-in runs still hides the buttons.
    if (stateEnable != _refreshShown) {
        _refreshShown = stateEnable;
        for (Button* b : {refreshButton, backspaceButton}) {
            auto* group = b->GetNode()->GetComponent<CanvasGroup>();
            Tweens::Kill(group);
            if (stateEnable) {
                // The buttons react only once the fade-in has ended, and not at all while the
                // tutorial is unfinished, so a guided player cannot take letters back.
                DOFade(group, 1, 0.5f)->OnComplete([b] { b->SetInteractable(GlobalData::TutorialsCompleted() != 0); });
            } else {
                // Switched off before the fade-out, so a fading button no longer takes clicks.
                b->SetInteractable(false);
                DOFade(group, 0, 0.5f);
            }
        }
    }
    if (index == -1) buttonAndTextIndexes.clear();
    else buttonAndTextIndexes.emplace_back(index, GlobalData::CurrentNumberOfKeyboardClicks + 1);
}

// Makes the slots transparent, which hides the letters as well as their ticks; it is a clearing
// step rather than a return to the normal colour.
void MainGameController::ResetTextColour() {
    for (int i = 0; i < int(_instantiatedTextsAndUnderscores.size()); ++i)
        SetSlotColour(i, WithAlpha(normalAnswerColor, 0), 0);
}

// Adds the letter and compares the result with the phrase without its blanks, ignoring case: for
// "ICE CREAM" the target is "ICECREAM".
void MainGameController::CheckResult(const std::string& letter) {
    currentAnswer += letter;
    std::string target;
    for (char c : puzzleAnswer)
        if (!PlayRules::IsBlank(c)) target += c;
    if (PlayRules::ToUpper(currentAnswer) == PlayRules::ToUpper(target)) {
        // Set before the routine starts, because SetAnswerText and PressKey read it to decide
        // whether to lower the blocker.
        _levelCleared = true;
        RoutineRunner::Start(GetNode(), LevelCleared());
        return;
    }
    // Word colouring waits until the first word could be complete: for "ICE CREAM" that is from
    // the third letter on. A phrase without a space counts as one word.
    size_t firstWord = puzzleAnswer.find(' ');
    if (firstWord == std::string::npos) firstWord = puzzleAnswer.size();
    if (currentAnswer.size() >= firstWord) UpdateWordsInTemporaryCurrentAnswerList(currentAnswer);
}

void MainGameController::UpdateWordsInTemporaryCurrentAnswerList(const std::string& t) {
    auto colouring = PlayRules::ColourWords(puzzleAnswer, t);
    _wordsInTemporaryCurrentAnswer = colouring.words;
    // correctSlots is a count from the left, so 3 colours slots 0 to 2; later slots keep the
    // colour they have.
    for (int i = 0; i < colouring.correctSlots; ++i) SetSlotColour(i, correctAnswerColor, 0.15f);
}

void MainGameController::ChangeTextWinColor() {
    for (int i = 0; i < int(_instantiatedTextsAndUnderscores.size()); ++i) SetSlotColour(i, correctAnswerColor, 0.15f);
}

// Takes back the newest letter and keeps the typed state in step. While letters remain, the last
// one is also cut from the newest word and from currentAnswer; when none remain, the whole typed
// state is cleared. With nothing typed it changes nothing.
void MainGameController::RemoveLastLetter() {
    SetDisableImageState(true);
    if (GlobalData::CurrentNumberOfKeyboardClicks > 0 && !buttonAndTextIndexes.empty()) {
        auto [key, slot] = buttonAndTextIndexes.back();
        // Lowers the counter, so the test below asks how many letters are left after the removal.
        RemoveTextFromAnswer(slot);
        buttonAndTextIndexes.pop_back();
        if (GlobalData::CurrentNumberOfKeyboardClicks > 0) {
            if (!_wordsInTemporaryCurrentAnswer.empty()) {
                std::string w = _wordsInTemporaryCurrentAnswer.back();
                // Searched from the end, because the same word can also occur earlier in the
                // answer. A word "CAT" found at 3 sends slots 3 and 4 back to the normal colour;
                // slot 5 has just been hidden. This must precede the cut in currentAnswer, or the
                // word would no longer be found.
                size_t p = w.empty() ? std::string::npos : currentAnswer.rfind(w);
                if (p != std::string::npos)
                    for (int i = int(p); i <= int(p + w.size()) - 2; ++i) SetSlotColour(i, normalAnswerColor, 0);
                if (!w.empty()) w.pop_back();
                // A word that has lost its last letter leaves the list, so the next backspace
                // works on the word before it.
                if (w.empty()) _wordsInTemporaryCurrentAnswer.pop_back();
                else _wordsInTemporaryCurrentAnswer.back() = w;
            }
            if (!currentAnswer.empty()) currentAnswer.pop_back();
        } else {
            // Also hides refresh and backspace, as there is nothing left to take back.
            EnableDisableRefreshButton(false, -1);
            ResetTextColour();
            currentAnswer.clear();
            GlobalData::CurrentNumberOfKeyboardClicks = 0;
        }
    }
    SetDisableImageState(false);
}

void MainGameController::RefreshBoard() {
    SetDisableImageState(true);
    if (GlobalData::CurrentNumberOfKeyboardClicks > 0) {
        // This loop has to finish before EnableDisableRefreshButton(false, -1), which empties the
        // list it walks through.
        for (auto& [key, slot] : buttonAndTextIndexes) RemoveTextFromAnswer(slot);
        ResetTextColour();
        EnableDisableRefreshButton(false, -1);
        buttonAndTextIndexes.clear();
        _wordsInTemporaryCurrentAnswer.clear();
        currentAnswer.clear();
        GlobalData::CurrentNumberOfKeyboardClicks = 0;
    }
    SetDisableImageState(false);
}

void MainGameController::OnClick_BackspaceButton() {
    PlayFx("_refreshButtonSound");
    RemoveLastLetter();
}

void MainGameController::OnClick_RefreshButton() {
    PlayFx("_refreshButtonSound");
    RefreshBoard();
}

// Takes a position in the answer, not a key: correctLettersButtonIndex maps it to the key that
// holds that letter. Going through Press gives a revealed letter the same sound, limits and checks
// as a typed one.
void MainGameController::PressKey(int answerLetter) {
    if (answerLetter >= 0 && answerLetter < int(correctLettersButtonIndex.size())) {
        int k = correctLettersButtonIndex[size_t(answerLetter)];
        if (k >= 0 && k < int(mainGameButtonsList.size())) mainGameButtonsList[size_t(k)]->Press();
    }
    // A press that could not land must not leave the board blocked.
    if (!_levelCleared) SetDisableImageState(false);
}

void MainGameController::StartAdjustAnswer() { RoutineRunner::Start(GetNode(), AdjustAnswer()); }

Routine MainGameController::AdjustAnswer() {
    // Keeps the board from being rebuilt if the screen is re-enabled during or after the reveal.
    _allowReset = false;
    SetDisableImageState(true);
    auto plan = PlayRules::PlanReveal(puzzleAnswer, currentAnswer);
    if (plan.clearAll) {
        for (auto& [key, slot] : buttonAndTextIndexes) RemoveTextFromAnswer(slot);
        ResetTextColour();
        EnableDisableRefreshButton(false, -1);
        _wordsInTemporaryCurrentAnswer.clear();
        currentAnswer.clear();
        GlobalData::CurrentNumberOfKeyboardClicks = 0;
        co_await Wait(0.5);
        PressKey(0);
        co_return;
    }
    if (plan.wait) {
        // With 5 letters typed and keep 3, the fourth and fifth are hidden now; after the wait the
        // list and currentAnswer are cut to 3, and PressKey(3) below types the fourth letter.
        for (size_t i = size_t(plan.keep); i < buttonAndTextIndexes.size(); ++i)
            RemoveTextFromAnswer(buttonAndTextIndexes[i].second);
        co_await Wait(0.5);
        buttonAndTextIndexes.resize(std::min(buttonAndTextIndexes.size(), size_t(plan.keep)));
        currentAnswer = currentAnswer.substr(0, size_t(plan.keep));
        // The counter names the slot the next press fills, so it must match the shortened list
        // before PressKey runs.
        GlobalData::CurrentNumberOfKeyboardClicks = int(buttonAndTextIndexes.size());
        // The word list may still hold words from the removed part, so it is worked out again from
        // the letters that stay.
        _wordsInTemporaryCurrentAnswer = PlayRules::ColourWords(puzzleAnswer, currentAnswer).words;
    }
    if (plan.press) PressKey(plan.keep);
    else SetDisableImageState(false);
}

// Books the reward for a solved level, plays the win effects and moves on. The booking is done
// before the first wait, while the level pointers still name the level just solved.
Routine MainGameController::LevelCleared() {
    SetDisableImageState(true);
    const M mode = GlobalData::CurrentGameMode;
    if (mode != M::HardLevelsRewarded && mode != M::DailyChallengeSet) {
        auto [highest, current] = GlobalData::PlayerCurrentAndHighestLevelsInCurrentGameMode();
        // Solving the furthest level earns the bulbs; replaying an earlier one does not set the
        // flag.
        if (current == highest) addCoins = true;
    }
    // The clear reward, its stars and the skip mark's removal count at once, but reach the disk
    // only with the pointer move that the level-end screen makes as it opens: a crash keeps the
    // clear whole or not at all. Where another screen comes first (the daily gift), the pending
    // mark lets a relaunch settle the level.
    _clearBatch.emplace();
    if (mode != M::HardLevelsRewarded && addCoins)
        GlobalData::SetBulbCounter(std::to_string(GlobalData::ParseIntLenient(GlobalData::BulbCounter()) +
                                                  GlobalData::LevelClearReward));
    if (mode != M::HardLevelsRewarded) GlobalData::RemoveSkipUsedForCurrentLevel(GetLevelKey());
    // Has to run before the pointers move, as the stars depend on comparing the highest level with
    // the current one.
    UpdatePlayerStars();
    if (mode != M::HardLevelsRewarded) PlayServices::MarkLevelEndPending();
    ChangeTextWinColor();
    co_await Wait(0.4);

    PlayFx("_correctAnswerSound");
    _correctAnswerImage->GetNode()->SetActive(true);
    DOFade(_correctAnswerImage, 1, 0.6f);
    EnableDisableRefreshButton(false, -1);
    // The hand still showing means the guided level was just solved, which completes the tutorial.
    if (_tutorialHand->ActiveSelf()) {
        _tutorialHand->SetActive(false);
        GlobalData::SetTutorialsCompleted(1);
    }
    co_await Wait(1.7);
    GlobalData::Batch handover;  // outermost now: hiding this screen below ends _clearBatch
    // The new batch is opened before the old one closes, so there is no moment without a batch,
    // and the writes made while changing screens belong to the same hand-over.
    _clearBatch.reset();
    MoveToLevelEndScreen();
}

bool MainGameController::ShowDailyReward() const {
    return PlayRules::DailyRewardDue(GlobalData::RewardClaimDateTime(), WallClock::Now());
}

void MainGameController::UnloadResources() {
    // The image's hold on the picture is dropped first; otherwise it would still count as used
    // when unused assets are unloaded.
    _puzzleImage->sprite.reset();
    Resources::UnloadUnusedAssets();
}

// Chooses the screen after a clear: the hard levels' own end menu, the daily gift, or the normal
// level end.
void MainGameController::MoveToLevelEndScreen() {
    auto* ui = Ui();
    if (GlobalData::CurrentGameMode == M::HardLevelsRewarded) {
        if (ui && ui->InstantiateUIObject(GameScreen::HardLevelsEndMenu, true))
            ui->ShowUIPanel(GameScreen::HardLevelsEndMenu);
        else
            LogError() << "MainGame: HardLevelsEndMenu is not built yet; the play screen stays";
        return;
    }
    // The gift needs a due date, initialised ads, a ready rewarded video and a built screen. If
    // one of them is missing, the normal level end follows.
    if (ShowDailyReward() && AdManager::IsInitialized() && PlayServices::RewardedVideoReady()) {
        if (ui && ui->GetScreenIndex(GameScreen::DailyRewards) >= 0) {
            UnloadResources();
            ui->ShowUIPanel(GameScreen::DailyRewards);
            SetDisableImageState(false);
            return;
        }
    }
    if (ui) ui->ShowUIPanel(GameScreen::LevelEnd);
    PlayServices::InitLevelEnd(true);
    // The picture is released only if a level-end screen exists to replace the board; otherwise
    // the board would remain with an empty image.
    if (ui && ui->GetScreenIndex(GameScreen::LevelEnd) >= 0) UnloadResources();
    SetDisableImageState(false);
}

// ---------------------------------------------------------------------------------------------
// Assists

void MainGameController::RefreshBulbLabel() { _bulbCounterText->SetText(GlobalData::BulbCounter()); }

// ---------------------------------------------------------------------------------------------
// Navigation and keys

void MainGameController::OnClick_SettingsButton() {
    SoundManager::PlayClick();
    ShowPanel(GameScreen::SettingsMenu);
}

void MainGameController::OnClick_HomeButton() {
    SoundManager::PlayClick();
    GlobalData::levelRestarted = false;
    ShowPanel(GameScreen::MainMenu);
}

void MainGameController::OnClick_LevelsButton() {
    SoundManager::PlayClick();
    // Daily challenges have no ladder to list, so the button opens their own menu.
    ShowPanel(GlobalData::CurrentGameMode == M::DailyChallengeSet ? GameScreen::DailyChallengeMenu
                                                                  : GameScreen::LevelsMenu);
}

// The enlarged picture, dialogs and popups come first and make this return. After that an open
// tutorial panel is closed, and only a plain board leaves for the main menu.
void MainGameController::HandleBackKey() {
    if (!Input::GetKeyDown(Key::Back)) return;
    if (_puzzleImageDuplicate->ActiveInHierarchy()) return;
    if (ShowHintDialog::Instance() || GeneralPopupController::Instance()) return;
    // Any other popup over the board (tutorial pages, watch-a-video) owns the back key too, so
    // the screen is never left with a popup still on it.
    if (auto* ui = Ui(); ui && !ui->OpenPopups().empty()) return;
    if (_tutorialThirdLevelGO->ActiveSelf()) OnClick_ThirdLevelTutorialCloseButton();
    else if (_wordPetalTutorialLevelGO->ActiveSelf()) OnClick_WordPetalTutorialCloseButton();
    else ShowPanel(GameScreen::MainMenu);
}

// Desktop players type on the physical keyboard: a letter acts as its on-screen key, Backspace
// as the backspace button, with the same guards (blocker, popups, interactable keys).
void MainGameController::HandlePhysicalKeys() {
    // Physical keys bypass the blocker image, which stops only pointer input, so its state is
    // tested here, along with the visibility of the bottom panel.
    if (_disableImage->ActiveSelf() || !mainPanelBottom->ActiveInHierarchy()) return;
    if (ShowHintDialog::Instance() || GeneralPopupController::Instance()) return;
    if (auto* ui = Ui(); ui && !ui->OpenPopups().empty()) return;
    for (size_t i = 0; i < mainGameButtonsList.size(); ++i)
        if (Input::GetLetterDown(PlayRules::KeyboardLetters[i])) mainGameButtonsList[i]->Press();
    // Backspace follows the on-screen button's flag, so it stays without effect while the button
    // fades in and during the tutorial.
    if (Input::GetKeyDown(Key::Backspace) && backspaceButton->IsInteractable()) OnClick_BackspaceButton();
}

void MainGameController::Update() {
    if (UIBaseBox::CurrentBox() == this) {
        HandleBackKey();
        HandlePhysicalKeys();
    }
    // Outside the current-box test, so the time also runs while another box is in front. It stops
    // at the clear, which leaves the time used in place for UpdatePlayerStars.
    if (GlobalData::CurrentGameMode == M::ExtremeChallenge && !_levelCleared) {
        if (_timeLeftInExtremeChallenge > 0) {
            Scene::RequestUpdateIn(0);  // the timer bar shrinks every frame
            // Held at 0 after a long frame, so the fill does not turn negative. With a maximum of
            // 60 and 15 left, the fill is 0.25.
            _timeLeftInExtremeChallenge = std::max(0.f, _timeLeftInExtremeChallenge - Time::DeltaTime());
            _fillAmountExtremeChallenge = _timeLeftInExtremeChallenge / float(GlobalData::ExtremeChallengeMaxTime);
            _extremeLevelStarProgressBarFillImage->SetFillAmount(_fillAmountExtremeChallenge);
        }
        int next = PlayRules::NextBarColour(_barColour, _timeLeftInExtremeChallenge);
        // The colour is written only when the index changes, not on each frame.
        if (next != _barColour) {
            _barColour = next;
            _extremeLevelStarProgressBarFillImage->SetColor(_extremeLevelProgressBarColors[size_t(next)]);
        }
    }
    // The copy is moved onto the puzzle picture on each update until the tutorial is finished.
    if (_puzzleImageDuplicate->ActiveSelf() && !GlobalData::TutorialsCompleted())
        _puzzleImageDuplicate->SetWorldPosition(_puzzleImage->GetNode()->WorldPosition());
}

// ---------------------------------------------------------------------------------------------
// Mode variants

void MainGameController::PlayBackgroundMusic() {
    std::string field = PlayRules::MusicField(GlobalData::CurrentGameMode);
    // A mode without a music field leaves the current music playing.
    if (field.empty()) return;
    if (auto* sound = SoundManager::Instance()) sound->PlayMusic(Value(field), true);
}

// Adds the stars for the level just solved to the total. The extreme challenge has its own count
// and rates the time used; the other modes go by the two level pointers.
void MainGameController::UpdatePlayerStars() {
    const M mode = GlobalData::CurrentGameMode;
    auto [highest, current] = GlobalData::PlayerCurrentAndHighestLevelsInCurrentGameMode();
    int add = 0;
    if (mode == M::ExtremeChallenge) {
        // The last level does not count as newest, even when it is both the highest and the
        // current one.
        bool newest = highest == current && highest != PlayRules::LevelCount(mode);
        // Time used, not time left: with a maximum of 60 and 45 left it is 15.
        float used = float(GlobalData::ExtremeChallengeMaxTime) - _timeLeftInExtremeChallenge;
        auto award = PlayRules::ExtremeStars(newest, GlobalData::CurrentExtremeLevelStars(), used);
        add = award.add;
        if (award.stars != GlobalData::CurrentExtremeLevelStars()) GlobalData::SetCurrentExtremeLevelStars(award.stars);
    } else {
        add = PlayRules::StarsForClear(mode, highest, current);
    }
    if (add > 0) GlobalData::SetPlayerTotalNumberOfStars(GlobalData::PlayerTotalNumberOfStars() + add);
    // Sent after the total is stored, so the leaderboard call comes when the new stars are already
    // counted.
    if (GlobalData::BackendInitialized) PlayServices::WriteToLeaderboard();
}

void MainGameController::EnableDisableScreenButtons(bool buttonState) {
    for (auto* b : screenButtons) b->SetInteractable(buttonState);
}

}  // namespace lx
