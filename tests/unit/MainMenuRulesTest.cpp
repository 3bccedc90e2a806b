/*
 * Checks what the main menu displays (level progress, row order, completed totals, the daily
 * challenge panel and the leaderboard button) and how the support mail link is escaped. The
 * MainMenuRulesState cases first write player state through GlobalData and then ask the rules what
 * to show, while the plain TEST cases store nothing themselves. The two table-driven state cases
 * empty the PreferenceStore before each entry, so a flag set for one entry cannot decide the next.
 */
#include "screens/home/MainMenuRules.h"

#include <gtest/gtest.h>

#include "StateTestSupport.h"
#include "screens/settings/SettingsMenuController.h"

namespace lx::test {

namespace R = MainMenuRules;

TEST(MainMenuRules, ProgressCountsCompletedLevelsAndTheLastAsDone) {
    struct Case { int stored, maximum, shown; };
    // The stored number is the level being played, so 12 shows 11 completed; only at the maximum
    // does it count itself, 271 of 271. There is no clamp at zero: a stored 0 gives -1.
    for (Case c : {Case{12, 271, 11}, Case{271, 271, 271}, Case{1, 40, 0}, Case{40, 40, 40}, Case{0, 20, -1}})
        EXPECT_EQ(R::ShownProgress(c.stored, c.maximum), c.shown) << c.stored << "/" << c.maximum;
}

TEST(MainMenuRules, EveryModeHasItsRowInTheScreensOrder) {
    // ASSERT rather than EXPECT, because front() on an empty list is undefined.
    ASSERT_EQ(R::Rows().size(), 13u);
    EXPECT_EQ(R::Rows().front().mode, GameModes::Lexorra);
    int set = 0;
    for (const auto& row : R::Rows())
        if (row.challengeSet >= 0) {
            // Rows with a negative challengeSet are skipped; the others must run 0 to 7 in order,
            // so a gap, swap or duplicate fails here.
            EXPECT_EQ(row.challengeSet, set++);
        }
    EXPECT_EQ(set, 8);
    // Rows announced by the level end carry a pending flag; Play, hard levels and animals do not.
    for (GameModes m : {GameModes::Lexorra, GameModes::HardLevelsNonRewarded, GameModes::AnimalChallengeSet})
        EXPECT_EQ(R::RowOf(m)->pending, nullptr);
    // A mode without a row yields null, so callers must check before dereferencing.
    EXPECT_EQ(R::RowOf(GameModes::HardLevelsRewarded), nullptr);
}

class MainMenuRulesState : public GlobalDataTest {};

TEST_F(MainMenuRulesState, TotalsLineAddsTheDailyAndRewardedHardLevels) {
    EXPECT_EQ(R::TotalLevels(), 601);
    // The completed count is passed in; only the total comes from the rules.
    EXPECT_EQ(R::TotalLevelsPlayedText(11), "11/601 Completed");
    GlobalData::SetPlayerDingbatsLevel("40");
    GlobalData::SetPlayerCurrentDingbatsLevel("40");
    GlobalData::SetPlayerCurrentWordPetalsLevel("6");
    GlobalData::SetPlayerLexorraLevel("200");  // not part of the second counter
    // Untouched rows sit at level 1 (0 completed): 40 + 5 completed of 330.
    EXPECT_EQ(R::TotalMoreLevelsPlayedText(), "45/330");
}

TEST_F(MainMenuRulesState, DailyPanelFollowsTheDayAndItsRewards) {
    WallClock::Set(DateTime::FromFields(2026, 12, 23, 10, 0, 0));
    GlobalData::SetDC_LastChallengeDay("2026-12-23T08:53:00");
    struct Case { int day; bool done, video, free; R::DailyPanel panel; const char* text; };
    // A finished day 5 locks the panel, but a finished day 30 stays active until both the video
    // and the free reward are taken.
    const Case cases[] = {
        {4, false, false, false, R::DailyPanel::Active, "PLAY DAY 4"},
        {5, true, false, false, R::DailyPanel::Locked, ""},
        {30, true, false, true, R::DailyPanel::Active, "GET BONUS DAY 30"},
        {30, true, true, false, R::DailyPanel::Active, "GET BONUS DAY 30"},
        {30, true, true, true, R::DailyPanel::None, ""},
        {30, false, false, false, R::DailyPanel::Active, "PLAY DAY 30"},
    };
    for (const Case& c : cases) {
        PreferenceStore::Instance().DeleteAll();
        // DeleteAll has just removed this stamp too, so it is written again for each entry.
        GlobalData::SetDC_LastChallengeDay("2026-12-23T08:53:00");
        GlobalData::SetPlayerCurrentDailyChallengeLevel(c.day);
        if (c.done) GlobalData::SetDailyChallengeLevelCompleted(c.day);
        if (c.video) GlobalData::SetDailyChallengeVideoRewardCompleted(c.day);
        if (c.free) GlobalData::SetDailyChallengeFreeRewardCompleted(c.day);
        R::DailyPanelState s = R::DailyChallengePanel();
        EXPECT_EQ(s.panel, c.panel) << "day " << c.day;
        EXPECT_EQ(s.text, c.text) << "day " << c.day;
    }
    GlobalData::SetPlayerCurrentDailyChallengeLevel(5);
    // The wait ends 24 hours after the stamp: from 10:00 to 08:53 the next day is 22:53.
    EXPECT_EQ(R::DailyLockedText(), "Day 6 available in 22:53");
    WallClock::Reset();
}

TEST_F(MainMenuRulesState, LeaderboardLockSpotlightAndOpen) {
    struct Case { int unlockAll, levels, tutorialDone; R::LeaderboardLook look; bool locked; };
    // The threshold lies between 13 and 14 levels, and unlockAll bypasses it even at 0.
    const Case cases[] = {
        {0, 13, 0, R::LeaderboardLook::Locked, true},
        {0, 14, 0, R::LeaderboardLook::Spotlight, false},
        {0, 30, 1, R::LeaderboardLook::Open, false},
        {1, 0, 0, R::LeaderboardLook::Open, false},
        {0, 5, 1, R::LeaderboardLook::Open, true},  // the tutorial flag alone does not open it
    };
    for (const Case& c : cases) {
        PreferenceStore::Instance().DeleteAll();
        GlobalData::SetUnlockAllChallenges(c.unlockAll);
        GlobalData::SetGrandTotalOfLevelsPlayed(c.levels);
        GlobalData::SetLeaderboardTutorialCompleted(c.tutorialDone);
        EXPECT_EQ(R::LeaderboardButtonLook(), c.look) << c.levels;
        EXPECT_EQ(R::LeaderboardLocked(), c.locked) << c.levels;
    }
    EXPECT_EQ(R::LeaderboardLockedHint(13),
              "You must complete 14 levels to unlock Leaderboard!\n<color=#802bb2> Levels completed: 13</color>");
}

TEST(SettingsMail, EscapesEverythingButUnreservedCharacters) {
    EXPECT_EQ(SettingsMenuController::MyEscapeURL("FEEDBACK/SUGGESTION for Lexorra"),
              "FEEDBACK%2FSUGGESTION%20for%20Lexorra");
    EXPECT_EQ(SettingsMenuController::MyEscapeURL("a-b_c.d~e&f=g?h+i#j"), "a-b_c.d~e%26f%3Dg%3Fh%2Bi%23j");
    // Escaping works on UTF-8 bytes, so one accented letter becomes two escapes.
    EXPECT_EQ(SettingsMenuController::MyEscapeURL("é"), "%C3%A9");
    // The address goes in unescaped, while subject and body are escaped.
    EXPECT_EQ(SettingsMenuController::SupportMailUrl("help@x.example"),
              "mailto:help@x.example?subject=FEEDBACK%2FSUGGESTION%20for%20Lexorra&body=Please%20enter%20your%20message%20here");
}

}  // namespace lx::test
