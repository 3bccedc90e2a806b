/*
 * Keeps the level-end screen's flags, widget pointers and star values in one object and splits the
 * work on them between itself and two helpers. A press enters through an OnClick method; those
 * with an inline body pass straight to _navigation, which picks the route and calls back into
 * SetCurrentGameModeLevelAndIncrement, ChangeLevel and Go. Star and bulb effects pass to
 * _animations in the same way. The helpers work on this object's private fields, so renaming or
 * retyping a field here reaches into their code as well.
 */
#pragma once
#include <array>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Routine.h"
#include "state/GameModes.h"
#include "ui/GameScreen.h"
#include "screens/levelend/LevelEndAnimations.h"
#include "screens/levelend/LevelEndNavigation.h"
#include "ui/LevelEndScreen.h"
#include "ui/UIBaseBox.h"

namespace lx {

// Forward declarations are enough while the class holds only pointers to these types; a source
// file that calls through them has to include the real header, as LevelEndNavigation.cpp does for
// Node and Image.
class CanvasGroup;
class FrameAnimation;
class Image;
class Node;
class Text;
class UIPopup;

// The level-end screen (template "LevelEnd"): the bookkeeping of a cleared level, its title,
// closing text, star counter and bulb animations, the mode announcements and where each
// button leads. Also shows the coming-soon panel when a mode has no further level.
class LevelEndController : public UIBaseBox, public LevelEndScreen {
public:
    // Null until _instance is assigned, so a caller that may run before then has to test the
    // result.
    static LevelEndController* Instance() { return _instance; }
    static void Register();  // "LevelEndController" and the plain "UIPopup" component types

    // ---- progression ----
    void OnLevelCompleteUnlockNextLevel();
    void CheckGameModeUnlocked();
    void ActivateGameModeUnlockPopup();
    void OnClick_UnlockedPopupCloseButton();
    // Navigation calls this while G::CurrentGameMode still names the mode just played; switching
    // the mode first would make it act on the wrong one.
    void SetCurrentGameModeLevelAndIncrement();
    // Adds one to the spin wheel count on every call, so it must run at most once for a finished
    // level.
    void CheckSpinWheelOrMoveToNextLevel() { _navigation.CheckSpinWheelOrMoveToNextLevel(); }

    // ---- buttons ----
    void OnClick_PlayNextLevelButton() { _navigation.OnClick_PlayNextLevelButton(); }
    void OnClick_ReplayLevelButton() { _navigation.OnClick_ReplayLevelButton(); }
    void OnClick_RestartGame() { _navigation.OnClick_RestartGame(); }
    void OnClick_RestartDingbat() { _navigation.OnClick_RestartDingbat(); }
    void OnClick_DingbatsContinueToLexorraButton() { _navigation.OnClick_DingbatsContinueToLexorraButton(); }
    void OnClick_WordsPetalContinueToLexorraButton() { _navigation.OnClick_WordsPetalContinueToLexorraButton(); }
    void OnClick_HomeButton() { _navigation.OnClick_HomeButton(); }
    void OnClick_LevelsListButton() { _navigation.OnClick_LevelsListButton(); }
    void OnClick_SettingsButton() { _navigation.OnClick_SettingsButton(); }
    void OnClick_GetMoreBulbsFromAdButton() { _navigation.OnClick_GetMoreBulbsFromAdButton(); }
    void OnClick_MoreLevelsComingSoonHomeButton() { _navigation.OnClick_MoreLevelsComingSoonHomeButton(); }
    void OnClick_ContinueChallengeButton() { _navigation.OnClick_ContinueChallengeButton(); }
    void OnClick_GetBulbsFromAdButton();
    void ShowRewardedAd();

    // ---- the screen ----
    void Show() override;
    void Init(bool showEffects) override;
    void SetLevelText();
    void SetLevelEndText();
    void SetDingbatsAndWordPetalsButtonImages();
    void EnableStarCounter(bool state) { _animations.EnableStarCounter(state); }
    void PlayStarCountAnimation() { _animations.PlayStarCountAnimation(); }
    void GetBulbsFromAdButtonScaleAnimation() { _animations.GetBulbsFromAdButtonScaleAnimation(); }

    bool StarCounterAnimationCompleted() const { return _starCounterAnimationCompleted; }
    bool ComingSoonShown() const;
    float ExtremeFill() const;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void Update() override;
    void OnDestroy() override;

private:
    void PlayFx(const std::string& valueName);
    // Navigation calls this just before Go when it leaves for the game or the home screen, but not
    // for the levels list, settings, shop or offer screens.
    void ChangeLevel();
    // Returns whether the screen was opened. Next depends on this: on true it stops, on false it
    // tries the next destination in its chain.
    bool Go(GameScreen screen);
    std::string Value(const std::string& name) const;

    bool _showFunctionCalled = false;
    bool _starCounterAnimationCompleted = false;
    bool _playExtremeLevelStarCounterAnimation = false;
    int _starsEarnedInExtremeLevel = 0;
    float _fillAmountExtremeChallenge = 0;
    // One flag for each of the three images in _extremeLevelStarEarnedImageTransforms; the two
    // lengths have to change together.
    bool _extremeLit[3] = {false, false, false};
    bool _clapDone = true;

    // The widget pointers from here on start as null and navigation uses the ones it needs without
    // a test, so they must be filled in before a button can be pressed.
    Text* _levelNumber = nullptr;
    Text* _levelEndText = nullptr;
    Text* _bulbCounterText = nullptr;
    Text* _rewardedBulbText = nullptr;
    Text* _getBulbButtonText = nullptr;
    Text* _unlockedPopupText = nullptr;
    // Shown in turn with ComingSoonMiddlePanel: ShowComingSoon switches that one on and this one
    // off.
    Node* LevelEndMiddlePanel = nullptr;
    Node* ComingSoonMiddlePanel = nullptr;
    Node* nextLevelButton = nullptr;
    Node* _replayLevelButton = nullptr;
    Node* _continueChallengeButton = nullptr;
    Node* _crossPromoGO = nullptr;
    Node* _bulbsAndStarsAnimationPanel = nullptr;
    Node* _bulbCounterImagePosTransform = nullptr;
    Node* _flyingBulbTemplate = nullptr;
    Node* _levelEndBulbsEarned = nullptr;
    Node* _getBulbsFromAdButtonTransform = nullptr;
    Image* _getBulbsFromAdButtonBGGlow = nullptr;
    Node* _getBulbsFromAdButtonVideoImage = nullptr;
    Node* _getBulbsButtonTextImage = nullptr;
    Image* _dingbatsContinueToLexorraButtonImage = nullptr;
    Image* _wordPetalsContinueToLexorraButtonImage = nullptr;
    // This image and the next sit on the coming-soon panel and get their sprites from
    // ShowComingSoon, chosen by the current mode, just before the panel appears.
    Image* _csDingbatsContinueToLexorraButtonImage = nullptr;
    Image* _csWordPetalsContinueToLexorraButtonImage = nullptr;
    Node* clapAnimationPanel = nullptr;
    UIPopup* _clapPopup = nullptr;
    Node* _gameModeUnlockedPopupNode = nullptr;
    UIPopup* _gameModeUnlockedPopup = nullptr;
    FrameAnimation* confettiAnimation = nullptr;
    FrameAnimation* fireworksAnimation = nullptr;
    FrameAnimation* clapSkeletalAnimation = nullptr;
    std::vector<std::string> _animationClips;
    std::vector<CanvasGroup*> _buttonGroups;

    Node* _normalLevelStarCounterPanelGO = nullptr;
    Node* _hardLevelStarCounterPanelGO = nullptr;
    Node* _extremeLevelStarCounterPanelGO = nullptr;
    Text* _normalTotalStarsText = nullptr;
    Text* _hardTotalStarsText = nullptr;
    Text* _extremeTotalStarsText = nullptr;
    Node* _normalOneStarEarnedImageTransform = nullptr;
    Node* _normalTotalStarsEarnedImageTransform = nullptr;
    Node* _hardOneStarEarnedImageTranform = nullptr;
    Node* _hardTwoStarsEarnedImageTranform = nullptr;
    Node* _hardTotalStarsEarnedImageTranform = nullptr;
    Image* _extremeLevelFillImage = nullptr;
    std::array<Image*, 3> _extremeLevelStarEarnedImageTransforms{};
    Node* _extremeLevelTotalStarsEarnedImageTransform = nullptr;

    std::vector<Node*> _bulbsAndStarsPos;
    std::vector<Vec2> _bulbsAndStarsInitialPos;

    Vec2 initialStarScale{1, 1};
    // A quarter larger than initialStarScale on both axes: a star 80 units wide at rest measures
    // 100 at this scale.
    Vec2 finalStarScale{1.25f, 1.25f};

    RoutineHandle _claimLoop;

    // The concerns the screen delegates to (they reach its fields as friends).
    friend class LevelEndAnimations;
    // Needed because navigation uses the private ChangeLevel, Go and PlayFx, the panel pointers
    // and _animations.
    friend class LevelEndNavigation;
    LevelEndAnimations _animations{*this};
    // Keeps a reference to this very controller, so the controller has to stay at one address for
    // as long as the helper is used.
    LevelEndNavigation _navigation{*this};
    // Being inline, the static member is defined right here, and every source file that includes
    // this header shares the same pointer.
    static inline LevelEndController* _instance = nullptr;
};

}  // namespace lx
