/*
 * Declares the controller that runs the play screen and holds the state its parts share: the
 * answer so far, the slot labels, the flags and the pointers to the widgets. Board, assist,
 * tutorial, rating, reward and event work is forwarded by inline methods to six helper members.
 * Each helper is built with a reference to the controller and is its friend, so it works directly
 * on these fields instead of keeping its own route to them. A change to a field's meaning
 * therefore reaches the helpers as well as the controller's own methods.
 */
#pragma once
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/Math.h"
#include "platform/Routine.h"
#include "state/GameModes.h"
#include "state/GlobalData.h"
#include "screens/play/PlayAssists.h"
#include "screens/play/PlayBoard.h"
#include "screens/play/PlayEvents.h"
#include "screens/play/PlayRewardFlights.h"
#include "screens/play/PlayTutorials.h"
#include "screens/play/RateUsPrompt.h"
#include "ui/PlayScreen.h"
#include "ui/UIBaseBox.h"

namespace lx {

// Forward declarations are enough here because the class only holds pointers to these types. Code
// that calls into one of them needs its full header.
class Button;
class CanvasGroup;
class HorizontalLayout;
class Image;
class MainGameButton;
class Node;
class Text;

// The play screen (template "MainGame"): one level of the current mode, its answer slots, the
// 26 keys, the assists and the per-mode extras. One instance, reachable as Instance().
class MainGameController : public UIBaseBox, public PlayScreen {
public:
    // Returns a raw pointer that starts out null, so code that may run before the screen exists
    // has to check it.
    static MainGameController* Instance() { return _instance; }
    static void Register();  // the "MainGameController" component type

    // ---- board state ----
    std::string puzzleAnswer;
    std::string currentAnswer;
    std::vector<int> correctLettersButtonIndex;
    // The second number counts from 1 while vector positions count from 0: the first slot is
    // stored as 1, so using the number unshifted as an index would land one place too far.
    std::vector<std::pair<int, int>> buttonAndTextIndexes;  // (key index, slot number from 1)
    std::vector<Text*> _instantiatedTextsAndUnderscores;     // slot labels, answer order
    int _maxLettersPerRow = 16;
    std::vector<std::string> _wordsInTemporaryCurrentAnswer;
    bool isRateUs = false;
    int starRating = 0;
    std::vector<std::string> hardLevelHeaderList;
    bool isListedHardLevel = false;
    // These starting values are applied once, when the controller is constructed. On a later level
    // the same instance still holds what the last one left, unless code sets 60 and 1 again.
    float _timeLeftInExtremeChallenge = 60;
    float _fillAmountExtremeChallenge = 1;

    // Channels run from 0 to 1, not 0 to 255: a byte value of 60 becomes 60/255, about 0.235, the
    // first number here.
    Color normalAnswerColor{0.235f, 0.157f, 0.353f, 1};
    Color correctAnswerColor{0.16f, 0.6f, 0.3f, 1};
    Color puzzlebuttonTextDisableColor{0.6f, 0.6f, 0.6f, 1};
    std::vector<MainGameButton*> mainGameButtonsList;

    // The flags behind these two getters are private, so outside code can read them, while the
    // controller and its friends can also change them.
    bool AllowReset() const { return _allowReset; }
    bool IsLevelCleared() const { return _levelCleared; }

    // ---- board setup ----
    void Show() override;
    void ChangeLevelFromLevelsMenu() override;
    int GetLevelKey() const;
    std::string GetPuzzlePhrase() const { return _board.GetPuzzlePhrase(); }
    std::string GetPuzzleHint() const { return _board.GetPuzzleHint(); }
    void ResetBoard(bool changeDisableImageState);
    void SetDisableImageState(bool state) override;
    bool DisableImageState() const;
    void PreInitLevelInitializations(bool startInitLevel);
    void StartInitLevel();

    // ---- input and checking ----
    void SetAnswerText(const std::string& buttonLetter, int buttonIndex);
    void RemoveTextFromAnswer(int index);
    void RemoveLastLetter();
    void RefreshBoard();
    void OnClick_BackspaceButton();
    void OnClick_RefreshButton();
    void EnableDisableRefreshButton(bool stateEnable, int index);
    void ResetTextColour();
    void CheckResult(const std::string& currentAnswerLetter);
    void UpdateWordsInTemporaryCurrentAnswerList(const std::string& tempCurrentAnswer);
    void ChangeTextWinColor();
    void StartAdjustAnswer();
    void MoveToLevelEndScreen();
    bool ShowDailyReward() const;
    void UnloadResources();

    // ---- assists ----
    void OnClick_HintButton() { _assists.OnClick_HintButton(); }
    void OnClick_RevealeAnswer() { _assists.OnClick_RevealeAnswer(); }
    void OnClick_SkipLevel() { _assists.OnClick_SkipLevel(); }
    void OnClick_RewardBulbsButton() { _rewardFlights.OnClick_RewardBulbsButton(); }
    void ShowRewardedAd(bool showBulbAnimation) { _rewardFlights.ShowRewardedAd(showBulbAnimation); }
    void OnClick_GetMoreBulbsFromAdButton() { _rewardFlights.OnClick_GetMoreBulbsFromAdButton(); }
    void RefreshBulbLabel();

    // ---- navigation ----
    void OnClick_SettingsButton();
    void OnClick_HomeButton();
    void OnClick_LevelsButton();

    // ---- mode variants ----
    void PlayBackgroundMusic();
    void UpdatePlayerStars();
    void CheckIfHardLevelExist(const std::string& levelName) { _board.CheckIfHardLevelExist(levelName); }
    void ChangeStateOfHardLevelHeader(bool state) { _board.ChangeStateOfHardLevelHeader(state); }
    // Being an override, this also receives calls made through a base-class pointer, and passes
    // them on to the tutorials helper.
    void TutorialHand() override { _tutorials.TutorialHand(); }
    void MoveHandToButton() { _tutorials.MoveHandToButton(); }
    void DisableWrongAnswerPuzzleButtons() { _tutorials.DisableWrongAnswerPuzzleButtons(); }
    void EnableDisableScreenButtons(bool buttonState);
    void EnableDisablePuzzleDuplicateImage(bool state, Node* parentTransform) override {
        _tutorials.EnableDisablePuzzleDuplicateImage(state, parentTransform);
    }
    void ShowWordPetalsTutorial(bool tutorialState) { _tutorials.ShowWordPetalsTutorial(tutorialState); }
    void OnClick_WordPetalTutorialCloseButton() { _tutorials.OnClick_WordPetalTutorialCloseButton(); }
    void OnClick_ThirdLevelTutorialCloseButton() { _tutorials.OnClick_ThirdLevelTutorialCloseButton(); }
    void OnClick_RateusStarButton(int starButtonNumber) { _rateUs.OnClick_RateusStarButton(starButtonNumber); }
    void OnClick_RateusSubmitButton() { _rateUs.OnClick_RateusSubmitButton(); }

    // ---- play events ----
    void SetInitLevelEvents() { _events.SetInitLevelEvents(); }
    void SetInitLevelMilestoneEvents() { _events.SetInitLevelMilestoneEvents(); }
    void SetHintButtonEvent() { _events.SetHintButtonEvent(); }
    void SetRevealAnswerEvent() { _events.SetRevealAnswerEvent(); }
    void SetSkipLevelEvents() { _events.SetSkipLevelEvents(); }

    // Views for tests and the harness.
    Node* Slot(int i) const;
    Node* SlotTick(int i) const;
    // Only 0 selects the first row. Every other value, 1, 2 or -1 alike, gives the second, with no
    // range check, and the result is null until the row pointers are set.
    Node* AnswerRow(int row) const { return row == 0 ? _rowFirst : _rowSecond; }

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    // InitLevel, AdjustAnswer and LevelCleared return a Routine and are private, so only this
    // class and its friends can create one; other code has to go through the public methods.
    Routine InitLevel();
    Routine AdjustAnswer();
    Routine LevelCleared();
    void PressKey(int answerLetter);
    void SetSlotColour(int slot, Color c, float duration);
    void SetLevelsOfMode(GameModes mode, int current, int highest);
    std::string CurrentLevelText() const;
    void HandleBackKey();
    void HandlePhysicalKeys();
    void PlayFx(const std::string& valueName);
    std::string Value(const std::string& name, const std::string& def = "") const;

    bool _allowReset = false;
    bool _levelCleared = false;
    // Being optional, the batch can begin and end at other moments than the screen itself. Empty
    // means no batch is open; resetting it, or destroying the controller, ends the batch's life.
    std::optional<GlobalData::Batch> _clearBatch;  // holds a clear's writes until the level-end hand-over
    bool _refreshShown = false;
    bool _petalsTutorialShown = false;
    int _barColour = 0;
    // These are baselines. Storing adjusted positions back into them would lose the template's
    // layout and let shifts add up from one level to the next.
    float _rowSpacing = 0, _rowFirstY = 0, _rowSecondY = 0;  // the answer rows as the template sets them
    std::vector<Color> _extremeLevelProgressBarColors;
    std::vector<std::string> _wordPetalTutorialSprites;

    // The widget pointers from here on start null and do not own what they point to: destroying
    // the controller does not delete the widgets, and a pointer kept after its widget is gone
    // would dangle.
    Text* _levelText = nullptr;
    Text* _hardLevelNumberText = nullptr;
    Text* _bulbCounterText = nullptr;
    Text* _bulbHitText = nullptr;
    Text* _bulbHelpText = nullptr;
    Text* _bulbSkipText = nullptr;
    Node* _skipButtonGO = nullptr;
    Node* _skipButtonBulbAndTextHolderObject = nullptr;
    Image* _puzzleImage = nullptr;
    Node* _wordPetalsPuzzleImage = nullptr;
    // The empty braces set all six entries to null; valid indexes are 0 to 5.
    Text* _petalTexts[6] = {};
    Text* _riddlePuzzleTextTMP = nullptr;
    Text* _levelTypeTextTMP = nullptr;
    Node* _levelTypeContainer = nullptr;
    Node* _rowFirst = nullptr;
    Node* _rowSecond = nullptr;
    Node* answerButtonHolder = nullptr;
    Node* underscoreHolder = nullptr;
    Node* _disableImage = nullptr;
    std::vector<Button*> screenButtons;
    Image* _correctAnswerImage = nullptr;
    Node* mainPanelBottom = nullptr;
    Node* _middlePanel = nullptr;
    Node* _rateusPanel = nullptr;
    Node* _challengeLevelCompletionPanel = nullptr;
    Node* _extremeLevelStarProgressBarGO = nullptr;
    Image* _extremeLevelStarProgressBarFillImage = nullptr;
    Node* hardLevelHeaderObject = nullptr;
    Node* _tutorialHand = nullptr;
    Node* _puzzleImageDuplicate = nullptr;
    Node* topAreaParent = nullptr;
    Node* _wordPetalTutorialLevelGO = nullptr;
    Image* _wordPetalTutorialImage = nullptr;
    Node* _tutorialThirdLevelGO = nullptr;
    CanvasGroup* _thirdLevelTutorialCloseGroup = nullptr;
    std::vector<Image*> _rateusStars;
    Button* ratingSubmissionButton = nullptr;
    Button* refreshButton = nullptr;
    Button* backspaceButton = nullptr;
    Node* _hintButton = nullptr;
    Node* _revealButton = nullptr;
    Node* _claimButton = nullptr;
    Node* _bulbIconTemplate = nullptr;

    // One handle per animation, so each can be addressed without touching the other two.
    RoutineHandle _buttonBounce, _claimBounce, _petalsAnimation;

    // The concerns the screen delegates to (they reach its fields as friends).
    friend class PlayAssists;
    friend class PlayBoard;
    friend class PlayTutorials;
    friend class RateUsPrompt;
    friend class PlayRewardFlights;
    friend class PlayEvents;
    // Helpers are constructed in this order, after all the fields above, and destroyed before
    // those fields. While one is being constructed the helpers below it do not exist yet, so its
    // constructor must not call into them through the controller.
    PlayAssists _assists{*this};
    PlayBoard _board{*this};
    PlayTutorials _tutorials{*this};
    RateUsPrompt _rateUs{*this};
    PlayRewardFlights _rewardFlights{*this};
    PlayEvents _events{*this};
    // Inline lets the header define this one pointer for the whole program, with no separate
    // definition in a source file. The language does not clear it when the instance dies; code has
    // to do that.
    static inline MainGameController* _instance = nullptr;
};

}  // namespace lx
