/*
 * Turns presses on the level-end buttons into level bookkeeping followed by a change of screen. A
 * typical handler stops the clap, plays a sound, updates and saves the progress, then calls
 * ChangeLevel and Go. Next is the long one: a chain of checks in order of priority, where the
 * first destination that applies ends the handler and OpenNextLevel is the fallback. The class
 * keeps nothing but a reference to the controller; the progress itself lives in G, so it has to be
 * written before the next screen opens.
 */
#include "screens/levelend/LevelEndNavigation.h"

#include "ads/AdManager.h"
#include "flows/ChallengeSetFlow.h"
#include "flows/LevelEndRules.h"
#include "platform/Button.h"
#include "platform/Clock.h"
#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "screens/levelend/LevelEndController.h"
#include "screens/levelend/LevelEndSupport.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"

namespace lx {

using namespace levelend;

// The order of the checks is the priority of the destinations: finished challenge set, leaderboard
// invitation, daily level, coming-soon panel, then the rules of the mode. Moving one changes what
// the player sees when two apply at once.
void LevelEndNavigation::OnClick_PlayNextLevelButton() {
    _screen._animations.StopClap();
    SoundManager::PlayClick();
    G::levelRestarted = false;
    LogEvent("c_endgame_nextlevel");

    // A finished challenge set's end screen comes first, even when a quit came in between.
    if (ChallengeSetFlow::AcceptedSetFinished()) {
        // The finished level is recorded before the end screen is tried. If ShowEndScreen returns
        // false, the checks below still run.
        _screen.SetCurrentGameModeLevelAndIncrement();
        if (ChallengeSetFlow::ShowEndScreen()) return;
    }

    // Available is part of the condition, so without a home screen nothing is changed and Next
    // carries on as usual.
    if (!G::UnlockAllChallenges() && G::GrandTotalOfLevelsPlayed() >= G::LeaderboardUnlockLevel &&
        !G::LeaderboardTutorialCompleted() && Available(GameScreen::MainMenu)) {
        _screen.SetCurrentGameModeLevelAndIncrement();
        _screen.ChangeLevel();
        _screen.Go(GameScreen::MainMenu);
        return;
    }

    const M mode = G::CurrentGameMode;
    // Daily levels are dealt with before the ladder lookup and never reach the counters or offers
    // below.
    if (mode == M::DailyChallengeSet) {
        R::FinishDailyLevel(true);
        G::Prefs().Save();
        if (!Available(GameScreen::MainMenu)) {
            // Without the home screen the main mode is the one place left to go.
            G::CurrentGameMode = M::Lexorra;
            OpenNextLevel();
            return;
        }
        _screen.ChangeLevel();
        _screen.Go(GameScreen::MainMenu);
        return;
    }
    const R::Ladder* ladder = R::LadderOf(mode);
    if (!ladder) return;  // the rewarded hard levels end on their own screen
    // With a maximum of 50, level 49 passes this test and goes on, while 50 or more ends at the
    // coming-soon panel unless an accepted set is being played.
    const int c = R::Parse(ladder->current());
    // An accepted set goes on to its last level; the coming-soon panel would strand it there.
    if (c >= ladder->maximum && !ChallengeSetFlow::PlayingAcceptedSet()) {
        ShowComingSoon();
        return;
    }
    switch (mode) {
        case M::Lexorra: {
            // Returns before the two counters are raised, so this visit home counts towards
            // neither the spin wheel nor the challenge offer.
            if (R::Parse(ladder->highest()) == 3 && Available(GameScreen::MainMenu)) {
                _screen.ChangeLevel();
                _screen.Go(GameScreen::MainMenu);
                return;
            }
            // Both counts are saved before any offer is tried, so they hold whichever screen opens
            // next.
            G::SetSpinWheelLevelCounter(G::SpinWheelLevelCounter() + 1);
            G::SetChallengeOfferLevelCounter(G::ChallengeOfferLevelCounter() + 1);
            G::Prefs().Save();
            // A count of 4 becomes 5 here and opens the wheel. Because the test is >= and not ==,
            // a wheel that could not open at 5 is tried again at 6.
            if (G::SpinWheelLevelCounter() >= 5 && _screen.Go(GameScreen::SpinWheelMenu)) return;
            if (FirstDailyChallengeDue()) {
                DailyRoute();
                return;
            }
            if (OfferChallengeSet()) return;
            // True for levels 6, 16, 26 and so on: for 16, 15 % 10 is 5. Go stands last because it
            // opens the screen, which may happen only once the other conditions hold.
            if ((c - 1) % 10 == 5 && !G::RemainingRewardedHardLevelsList.empty() && AdManager::IsInitialized() &&
                _screen.Go(GameScreen::HardLevelOfferMenu))
                return;
            // Calls OpenNextLevel directly, since CheckSpinWheelOrMoveToNextLevel would count this
            // level a second time.
            OpenNextLevel();
            return;
        }
        case M::AnimalChallengeSet:
        case M::RiddlesChallengeSet:
        case M::HardLevelsNonRewarded:
            // When the daily challenge is due, the spin wheel count is not raised; in the main
            // mode it already has been by this point.
            if (FirstDailyChallengeDue())
                DailyRoute();
            else
                CheckSpinWheelOrMoveToNextLevel();
            return;
        default:
            CheckSpinWheelOrMoveToNextLevel();
            return;
    }
}

void LevelEndNavigation::CheckSpinWheelOrMoveToNextLevel() {
    G::SetSpinWheelLevelCounter(G::SpinWheelLevelCounter() + 1);
    G::Prefs().Save();
    if (G::SpinWheelLevelCounter() >= 5 && _screen.Go(GameScreen::SpinWheelMenu)) return;
    OpenNextLevel();
}

// ChangeLevel has to come before Go. The mode to be played must already be in G::CurrentGameMode.
void LevelEndNavigation::OpenNextLevel() {
    _screen.ChangeLevel();
    _screen.Go(GameScreen::MainGame);
}

void LevelEndNavigation::DailyRoute() {
    // Writes today's date only if the stored text does not parse as one, so an earlier valid day
    // is kept.
    if (!G::ParseDateTime(G::DC_LastChallengeDay())) G::SetDC_LastChallengeDay(G::DateTimeToText(WallClock::Now()));
    G::Prefs().Save();
    G::CurrentGameMode = M::DailyChallengeSet;
    OpenNextLevel();
}

void LevelEndNavigation::ShowComingSoon() {
    if (const R::Ladder* ladder = R::LadderOf(G::CurrentGameMode)) {
        // Pins both numbers to the last level: with a maximum of 50, a current level of 51 is
        // stored as 50.
        ladder->setHighest(std::to_string(ladder->maximum));
        ladder->setCurrent(std::to_string(ladder->maximum));
        G::Prefs().Save();
    }
    auto [first, second] = R::ContinueImages(G::CurrentGameMode);
    _screen._csDingbatsContinueToLexorraButtonImage->SetSprite(first);
    _screen._csWordPetalsContinueToLexorraButtonImage->SetSprite(second);
    _screen.ComingSoonMiddlePanel->SetActive(true);
    _screen.LevelEndMiddlePanel->SetActive(false);
    Node::MarkSceneDirty();
}

// The first continue button leads to Dingbats, or from Dingbats to the main mode; the second
// the same with Word Petals.
void LevelEndNavigation::ContinueToMode(GameModes target, GameModes buttonMode) {
    // Pressed from within its own mode, the button means "back to the main mode"; from elsewhere
    // it means "go to target". Either way the finished level is recorded before G::CurrentGameMode
    // changes.
    if (G::CurrentGameMode == buttonMode) {
        _screen.SetCurrentGameModeLevelAndIncrement();
        G::CurrentGameMode = M::Lexorra;
        // Only a level past the last one restarts: with 200 levels, 200 is still played and 201
        // starts over at 1. This comes before StopClap and the click because RestartMode stops the
        // clap and plays its own sound.
        if (R::Parse(G::PlayerCurrentLexorraLevel()) > G::MaxNumberOfLexorraLevels) {
            OnClick_RestartGame();
            return;
        }
        _screen._animations.StopClap();
        SoundManager::PlayClick();
        OpenNextLevel();
        return;
    }
    _screen._animations.StopClap();
    SoundManager::PlayClick();
    _screen.SetCurrentGameModeLevelAndIncrement();
    G::CurrentGameMode = target;
    OpenNextLevel();
}

void LevelEndNavigation::OnClick_DingbatsContinueToLexorraButton() { ContinueToMode(M::Dingbats, M::Dingbats); }

void LevelEndNavigation::OnClick_WordsPetalContinueToLexorraButton() { ContinueToMode(M::WordPetals, M::WordPetals); }

void LevelEndNavigation::OnClick_ReplayLevelButton() {
    _screen._animations.StopClap();
    _screen.PlayFx("_replayLevelButtonSound");
    G::levelRestarted = true;
    if (const R::Ladder* ladder = R::LadderOf(G::CurrentGameMode)) {
        // The current level already points past the one just finished, so replay steps back by
        // one: "8" becomes "7".
        ladder->setCurrent(std::to_string(R::Parse(ladder->current()) - 1));
        G::Prefs().Save();
    }
    OpenNextLevel();
}

void LevelEndNavigation::RestartMode(GameModes mode) {
    _screen._animations.StopClap();
    _screen.PlayFx("_replayLevelButtonSound");
    if (const R::Ladder* ladder = R::LadderOf(mode)) {
        // Play starts over at 1 while the highest level is set to the top: with a maximum of 40,
        // current is "1" and highest "40".
        ladder->setCurrent("1");
        ladder->setHighest(std::to_string(ladder->maximum));
        G::Prefs().Save();
    }
    OpenNextLevel();
}

void LevelEndNavigation::OnClick_RestartGame() { RestartMode(G::CurrentGameMode); }

void LevelEndNavigation::OnClick_RestartDingbat() { RestartMode(M::Dingbats); }

void LevelEndNavigation::OnClick_HomeButton() {
    SoundManager::PlayClick();
    // Tested before anything is written, so a press without a home screen leaves the progress as
    // it was.
    if (!Available(GameScreen::MainMenu)) return;
    G::levelRestarted = false;
    _screen.SetCurrentGameModeLevelAndIncrement();
    _screen.ChangeLevel();
    _screen.Go(GameScreen::MainMenu);
}

// Does not advance the level as OnClick_HomeButton does; ShowComingSoon has already stored both
// numbers at the maximum.
void LevelEndNavigation::OnClick_MoreLevelsComingSoonHomeButton() {
    SoundManager::PlayClick();
    if (!Available(GameScreen::MainMenu)) return;
    _screen.ChangeLevel();
    _screen.Go(GameScreen::MainMenu);
}

void LevelEndNavigation::OnClick_LevelsListButton() {
    _screen._animations.StopClap();
    SoundManager::PlayClick();
    if (G::CurrentGameMode == M::DailyChallengeSet) {
        // Leave this test ahead of FinishDailyLevel, or the daily level would be closed with no
        // menu to go to.
        if (!Available(GameScreen::DailyChallengeMenu)) return;
        R::FinishDailyLevel(false);
        G::Prefs().Save();
        _screen.Go(GameScreen::DailyChallengeMenu);
        return;
    }
    _screen.Go(GameScreen::LevelsMenu);
}

void LevelEndNavigation::OnClick_SettingsButton() {
    _screen._animations.StopClap();
    SoundManager::PlayClick();
    _screen.Go(GameScreen::SettingsMenu);
}

void LevelEndNavigation::OnClick_GetMoreBulbsFromAdButton() {
    SoundManager::PlayClick();
    LogEvent("c_rewarded_shop");
    _screen.Go(GameScreen::ShopMenu);
}

void LevelEndNavigation::OnClick_ContinueChallengeButton() {
    SoundManager::PlayClick();
    const int set = G::CurrentChallengeSet();
    // -1 means no set is accepted, so there is nothing to continue.
    if (set == -1) return;
    _screen.SetCurrentGameModeLevelAndIncrement();
    ChallengeSetFlow::ContinueAcceptedSet();  // in the set's own mode, or its owed end screen
    // Uses the number read at the top, so the event names the right set even if continuing it
    // changes the current one.
    LogEvent("c_AcceptChallenge_" + std::string(EnumName(ChallengeSets(set))));
}

// Every few counted main-mode Nexts the challenge offer comes: the accepted set to continue, or
// the next one not cleared yet. The count starts again whenever the offer shows.
bool LevelEndNavigation::OfferChallengeSet() {
    // All three conditions are checked before any state changes; a false return lets Next go on to
    // the hard-level offer.
    if (!AdManager::IsInitialized() || !ChallengeSetFlow::OfferDue(ChallengeSetFlow::OfferEveryLevels()) ||
        !Available(GameScreen::ChallengeOfferMenu))
        return false;
    {
        G::Batch batch;
        // A new set is picked only when none is accepted. The braces end the batch before the
        // offer screen opens.
        if (G::CurrentChallengeSet() == -1) G::SetChallengeSetToShow(ChallengeSetFlow::OfferableSet());
        G::SetChallengeOfferLevelCounter(0);
        G::Prefs().Save();
    }
    return _screen.Go(GameScreen::ChallengeOfferMenu);
}

bool LevelEndNavigation::FirstDailyChallengeDue() const {
    // Holds at exactly 6 levels played, not at 5 or 7, and only while the stored key is 0, which
    // is also the value for a key not yet written.
    return G::GrandTotalOfLevelsPlayed() == 6 && G::Prefs().GetInt(kFirstDailyKey, 0) == 0;
}

}  // namespace lx
