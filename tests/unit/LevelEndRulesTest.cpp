/*
 * Checks the rules that run when a level ends: how the current and highest level pointers move,
 * how the extreme star bar fills, which unlock announcement is due, and which texts and pictures
 * belong to a mode. The first two tests pass plain values and compare results, with no fixture.
 * The others go through GlobalData: they set the mode, pointers and flags first, call a rule, then
 * read back what it stored. Since many of the rules read the current mode from GlobalData, the
 * mode has to be right at the moment of the call.
 */
#include <gtest/gtest.h>

#include "flows/LevelEndRules.h"
#include "state/GlobalData.h"
#include "StateTestSupport.h"

namespace lx::test {

using M = GameModes;
using R = LevelEndRules;

// The inputs are listed highest first, but the expected PointerMove holds the current level first
// and the highest second. In the second row, highest 12 and current 7 give {8, 12}: the current
// steps from 7 to 8 and the highest stays at 12. A nullopt in the first place means the current
// level is not moved, as at level 40 of 40.
TEST(LevelEndRulesPure, AdvancePointersTable) {
    struct Case { int highest, current; bool first, restarted; int max; R::PointerMove want; };
    const Case cases[] = {
        {7, 7, true, false, 271, {8, 8}},        // first completion: both on
        {12, 7, false, false, 271, {8, 12}},     // an earlier level again: only the current
        {10, 9, false, true, 271, {10, 10}},     // a replay never raises the highest
        {10, 10, true, true, 271, {11, 10}},     // replayed and equal: still no raise
        {40, 40, true, false, 40, {std::nullopt, 40}},  // the last level: the current stays
        {39, 39, true, false, 40, {40, 40}},     // the level before the last
        {0, 0, true, false, 20, {1, 1}},         // unreadable pointers count as 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::AdvancePointers(c.highest, c.current, c.first, c.restarted, c.max), c.want)
            << c.highest << "/" << c.current << " first " << c.first << " restarted " << c.restarted;
}

// ExtremeBarTarget turns a star count into the fill where the bar comes to rest; with no stars it
// hands back its second argument, so 0.3 stays 0.3. ExtremeStarToLight takes the present fill and
// the stars already lit, and answers with a zero-based index, or -1 when there is nothing to
// light. At 0.518 with two stars lit it gives -1, because the third star needs a higher fill.
TEST(LevelEndRulesPure, ExtremeBar) {
    EXPECT_FLOAT_EQ(R::ExtremeBarTarget(1, 0), 0.256f);
    EXPECT_FLOAT_EQ(R::ExtremeBarTarget(2, 0), 0.518f);
    EXPECT_FLOAT_EQ(R::ExtremeBarTarget(5, 0), 1.0f);
    EXPECT_FLOAT_EQ(R::ExtremeBarTarget(0, 0.3f), 0.3f);
    bool none[3] = {false, false, false}, first[3] = {true, false, false}, two[3] = {true, true, false};
    EXPECT_EQ(R::ExtremeStarToLight(0.2f, none), -1);
    EXPECT_EQ(R::ExtremeStarToLight(0.24f, none), 0);
    EXPECT_EQ(R::ExtremeStarToLight(0.42f, first), 1);
    EXPECT_EQ(R::ExtremeStarToLight(0.518f, two), -1);
    EXPECT_EQ(R::ExtremeStarToLight(0.7f, two), 2);
    // A long frame that crosses two thresholds lights the higher one first, one per frame.
    EXPECT_EQ(R::ExtremeStarToLight(0.5f, none), 1);
}

class LevelEndRulesTest : public GlobalDataTest {
protected:
    // Takes the current level before the highest, the reverse of AdvancePointers. It also switches
    // the mode to Lexorra, so a test about another mode must set that mode after this call.
    void Main(int current, int highest) {
        GlobalData::CurrentGameMode = M::Lexorra;
        GlobalData::SetPlayerCurrentLexorraLevel(std::to_string(current));
        GlobalData::SetPlayerLexorraLevel(std::to_string(highest));
    }
};

// The total rises by one for a first completion, even on the last level where the pointers cannot
// move: Lexorra 271 of 271 keeps both pointers and goes from 300 to 301. Finishing level 7 with
// the highest at 12 moves the current to 8 but leaves the total at 20, and the restarted row
// leaves it at 9.
TEST_F(LevelEndRulesTest, CompletionMovesTheModesPointersAndCountsFirstOnes) {
    struct Case { M mode; int current, highest, total; bool restarted; int wantCurrent, wantHighest, wantTotal; };
    const Case cases[] = {
        {M::Lexorra, 7, 7, 7, false, 8, 8, 8},
        {M::Lexorra, 7, 12, 20, false, 8, 12, 20},
        {M::Lexorra, 9, 10, 9, true, 10, 10, 9},
        {M::Lexorra, 271, 271, 300, false, 271, 271, 301},
        {M::Dingbats, 39, 39, 5, false, 40, 40, 6},
        {M::Dingbats, 40, 40, 5, false, 40, 40, 6},
        {M::RiddlesChallengeSet, 3, 3, 0, false, 4, 4, 1},
    };
    for (const Case& c : cases) {
        SetUp();
        GlobalData::CurrentGameMode = c.mode;
        const R::Ladder* ladder = R::LadderOf(c.mode);
        ASSERT_NE(ladder, nullptr);
        ladder->setCurrent(std::to_string(c.current));
        ladder->setHighest(std::to_string(c.highest));
        GlobalData::SetGrandTotalOfLevelsPlayed(c.total);
        // RecordCompletion takes no arguments, so the mode, both pointers, the total and this flag
        // must all be in GlobalData before it is called.
        GlobalData::levelRestarted = c.restarted;
        R::RecordCompletion();
        Restart();  // what a relaunch reads back
        EXPECT_EQ(ladder->current(), std::to_string(c.wantCurrent)) << int(c.mode) << " " << c.current;
        EXPECT_EQ(ladder->highest(), std::to_string(c.wantHighest)) << int(c.mode) << " " << c.current;
        EXPECT_EQ(GlobalData::GrandTotalOfLevelsPlayed(), c.wantTotal) << int(c.mode) << " " << c.current;
        TearDown();
    }
}

TEST_F(LevelEndRulesTest, CompletionLeavesModesWithoutALadderAlone) {
    GlobalData::CurrentGameMode = M::DailyChallengeSet;
    Main(5, 5);
    // Main has just changed the mode to Lexorra. Without setting it back, RecordCompletion would
    // advance the Lexorra pointer from 5 and the check below would fail.
    GlobalData::CurrentGameMode = M::DailyChallengeSet;
    R::RecordCompletion();
    EXPECT_EQ(GlobalData::PlayerCurrentLexorraLevel(), "5");
    EXPECT_EQ(GlobalData::GrandTotalOfLevelsPlayed(), 1);  // a daily level counts as a first one
}

// Leaving raises the highest Lexorra level to the current one when it lags behind, and never
// changes the current: 9 and 4 become 9 and 9, while 3 and 12 stay as they are.
TEST_F(LevelEndRulesTest, SettlingOnLeaving) {
    Main(9, 4);  // a current level ahead of the highest (from the levels list or a skip)
    R::SettleOnLeaving();
    EXPECT_EQ(GlobalData::PlayerLexorraLevel(), "9");
    EXPECT_EQ(GlobalData::PlayerCurrentLexorraLevel(), "9");

    Main(3, 12);  // the highest never falls
    R::SettleOnLeaving();
    EXPECT_EQ(GlobalData::PlayerLexorraLevel(), "12");
    EXPECT_EQ(GlobalData::PlayerCurrentLexorraLevel(), "3");

    GlobalData::CurrentGameMode = M::Dingbats;  // other ladders: nothing
    GlobalData::SetPlayerCurrentDingbatsLevel("7");
    R::SettleOnLeaving();
    EXPECT_EQ(GlobalData::PlayerDingbatsLevel(), "1");

    GlobalData::CurrentGameMode = M::DailyChallengeSet;
    GlobalData::SetPlayerCurrentDailyChallengeLevel(4);
    // Confirms the level starts out unfinished, so the true result after SettleOnLeaving can come
    // only from that call. The stored day is checked just for being a readable date.
    EXPECT_FALSE(GlobalData::GetDailyChallengeLevelCompleted(4));
    R::SettleOnLeaving();
    EXPECT_TRUE(GlobalData::GetDailyChallengeLevelCompleted(4));
    EXPECT_TRUE(GlobalData::ParseDateTime(GlobalData::DC_LastChallengeDay()).has_value());
}

// The steps build on each other, because MarkAnnounced stores what has been shown. Picking alone
// records nothing: -1 means no announcement is due, and any other result is a row to pass to the
// text, mode and mark functions.
TEST_F(LevelEndRulesTest, AnnouncementsInTableOrderOncePerMode) {
    EXPECT_EQ(R::PickAnnouncement(19, M::Lexorra), -1);
    int row = R::PickAnnouncement(20, M::Lexorra);
    ASSERT_GE(row, 0);
    EXPECT_EQ(R::AnnouncementMode(row), M::WordPetals);
    EXPECT_EQ(R::AnnouncementText(row),
              "Congratulations! \n You have completed 20 levels and unlocked Word Petals. \n You can play it from the "
              "Home screen.");
    // Asked before the row is marked, so the -1 here comes from the mode being played and not from
    // the announcement having been shown.
    EXPECT_EQ(R::PickAnnouncement(20, M::WordPetals), -1);  // never while playing that mode
    R::MarkAnnounced(row);
    EXPECT_EQ(GlobalData::WordPetalsUnlockedPopupShown(), 1);
    EXPECT_EQ(GlobalData::ShowWordPetalsUnlockAnim(), 1);
    EXPECT_EQ(R::PickAnnouncement(20, M::Lexorra), -1);

    // Several reached at once: the earliest row first, the next one at the next level end.
    row = R::PickAnnouncement(95, M::Lexorra);
    // Word Petals was marked above, so at 95 levels the pick moves on to Dingbats and, once that
    // is marked too, to the girl names set.
    EXPECT_EQ(R::AnnouncementMode(row), M::Dingbats);
    EXPECT_EQ(R::AnnouncementText(row),
              "Congratulations! \n You have completed 50 levels and unlocked Dinbats. \n You can play it from the Home "
              "screen.");
    R::MarkAnnounced(row);
    EXPECT_EQ(R::AnnouncementMode(R::PickAnnouncement(95, M::Lexorra)), M::GirlNamesChallengeSet);
}

// Title and ClosingText return optionals, and the difference between no value and an empty string
// matters: a mode without a title gives nullopt, while a missing closing text row gives "". The
// loop checks that the closing text holds no lower-case ASCII letters.
TEST_F(LevelEndRulesTest, TitlesClosingTextsAndContinueImages) {
    Main(12, 12);
    EXPECT_EQ(R::Title(M::Lexorra), "LEVEL 12");
    EXPECT_EQ(R::Title(M::HardLevelsRewarded), std::nullopt);
    GlobalData::SetPlayerCurrentDailyChallengeLevel(3);
    EXPECT_EQ(R::Title(M::DailyChallengeSet), "DAILY CHALLENGE 3");
    auto text = R::ClosingText(M::Lexorra, 1);
    ASSERT_TRUE(text);
    EXPECT_FALSE(text->empty());
    for (char c : *text) EXPECT_FALSE(c >= 'a' && c <= 'z');
    EXPECT_EQ(R::ClosingText(M::Lexorra, 9999), "");  // a row the table lacks
    // The two pictures are an ordered pair, so the Lexorra button comes first after Dingbats but
    // second after Word Petals.
    EXPECT_EQ(R::ContinueImages(M::Dingbats).first, "Sprites/MainMenu/Lexorra_Button");
    EXPECT_EQ(R::ContinueImages(M::WordPetals).second, "Sprites/MainMenu/Lexorra_Button");
    EXPECT_EQ(R::ContinueImages(M::ExtremeChallenge),
              std::make_pair(std::string("Sprites/MainMenu/DingBats_Button"), std::string("Sprites/MainMenu/WordPetals_Button")));
}

}  // namespace lx::test
