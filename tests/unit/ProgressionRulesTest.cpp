/*
 * Checks how GlobalData turns stored entries and static fields into progress: level pairs, hint
 * and skip registries, the rotation through uncleared levels, and the daily countdown.
 * CurrentGameMode selects which level number and key prefix a call uses, so tests set it before
 * calling. The remaining lists are derived data: clearing a level writes a registry entry, and the
 * list changes only when its update method runs, after which the next level to show can be picked.
 * The fixture's mem store lets the tests check exact key names and count flushes.
 */
#include <gtest/gtest.h>

#include "StateTestSupport.h"

using namespace lx;
using lx::test::GlobalDataTest;
using G = GlobalData;

namespace {
using ProgressionRules = GlobalDataTest;

// Starting rfind at position 0 tests only the beginning of the key, so a prefix further inside
// does not match. The keys come back in the store's own order, which the comparison using this
// relies on.
std::vector<std::string> KeysStartingWith(const PreferenceStore& store, const std::string& prefix) {
    std::vector<std::string> out;
    for (auto& k : store.Keys())
        if (k.rfind(prefix, 0) == 0) out.push_back(k);
    return out;
}
}  // namespace

// The pair holds the highest level first and the current one second, as Dingbats shows with 7 and
// 3. The daily challenge has one number and returns it twice. The rewarded hard levels give zeros
// although their current level was set to 6, and mode values without levels also give zeros. An
// untouched store starts Lexorra at 1.
TEST_F(ProgressionRules, LevelPairPerMode) {
    G::SetPlayerDingbatsLevel("7");
    G::SetPlayerCurrentDingbatsLevel("3");
    G::SetPlayerCurrentDailyChallengeLevel(4);
    G::SetCurrentRewardedHardLevel(6);
    struct Case {
        int mode;
        std::pair<int, int> expect;
    } cases[] = {
        {int(GameModes::Lexorra), {1, 1}},
        {int(GameModes::Dingbats), {7, 3}},
        {int(GameModes::HardLevelsRewarded), {0, 0}},
        {int(GameModes::DailyChallengeSet), {4, 4}},
        {0, {0, 0}},
        {99, {0, 0}},
    };
    for (auto& c : cases) {
        // The cast lets the table hold 0 and 99 as well, which checks the fallback for unknown
        // modes.
        G::CurrentGameMode = GameModes(c.mode);
        EXPECT_EQ(G::PlayerCurrentAndHighestLevelsInCurrentGameMode(), c.expect) << "mode " << c.mode;
    }
}

TEST_F(ProgressionRules, HintAndSkipRegistriesUseEachModesPrefixAndLevel) {
    // The key texts are spelled out because they follow no single pattern: one mode pairs
    // non_rewarded_hard_level_hint_used_ with nonRewarded_skip_used_. They name entries in saved
    // data, so a tidied prefix would lose the hints and skips already recorded under the old one.
    struct Case {
        GameModes mode;
        std::function<void()> onLevel12;  // puts the mode's level number at 12
        const char* hintKey;
        const char* skipKey;  // "" when the mode keeps no skip registry
    } cases[] = {
        {GameModes::Lexorra, [] { G::SetPlayerCurrentLexorraLevel("12"); }, "hint_used_12", "skip_used_12"},
        {GameModes::Dingbats, [] { G::SetPlayerCurrentDingbatsLevel("12"); }, "dingbats_hint_used_12", "dingbats_skip_used_12"},
        {GameModes::WordPetals, [] { G::SetPlayerCurrentWordPetalsLevel("12"); }, "wordpetals_hint_used_12",
         "wordpetals_skip_used_12"},
        {GameModes::HardLevelsRewarded, [] { G::SetCurrentRewardedHardLevel(12); }, "hard_level_hint_used_12", ""},
        {GameModes::HardLevelsNonRewarded, [] { G::SetPlayerCurrentNonRewardedHardLevel("12"); },
         "non_rewarded_hard_level_hint_used_12", "nonRewarded_skip_used_12"},
        {GameModes::ExtremeChallenge, [] { G::SetPlayerCurrentExtremeChallengeLevel("12"); },
         "extreme_challenge_level_hint_used_12", "extremeChallenge_skip_used_12"},
        {GameModes::AnimalChallengeSet, [] { G::SetPlayerCurrentAnimalChallengeLevel("12"); },
         "animal_challenge_level_hint_used_12", "animal_names_skip_used_12"},
        {GameModes::FruitsAndVeggiesChallengeSet, [] { G::SetPlayerCurrentFruitsAndVeggiesChallengeLevel("12"); },
         "fruits_veggies_level_hint_used_12", "fruits_veggies_skip_used_12"},
        {GameModes::CarBrandsChallengeSet, [] { G::SetPlayerCurrentCarBrandsChallengeLevel("12"); },
         "car_brands_level_hint_used_12", "car_brands_skip_used_12"},
        {GameModes::GirlNamesChallengeSet, [] { G::SetPlayerCurrentGirlNamesChallengeLevel("12"); },
         "girl_names_level_hint_used_12", "girl_names_skip_used_12"},
        {GameModes::FlowerNamesChallengeSet, [] { G::SetPlayerCurrentFlowerNamesChallengeLevel("12"); },
         "flower_names_level_hint_used_12", "flower_names_skip_used_12"},
        {GameModes::BoyNamesChallengeSet, [] { G::SetPlayerCurrentBoyNamesChallengeLevel("12"); },
         "boy_names_level_hint_used_12", "boy_names_skip_used_12"},
        {GameModes::DailyChallengeSet, [] { G::SetPlayerCurrentDailyChallengeLevel(12); },
         "daily_challenge_level_hint_used_12", ""},
        {GameModes::MoviesChallengeSet, [] { G::SetPlayerCurrentMoviesChallengeLevel("12"); }, "movies_level_hint_used_12",
         "movies_skip_used_12"},
        {GameModes::RiddlesChallengeSet, [] { G::SetPlayerCurrentRiddlesChallengeLevel("12"); }, "riddles_hint_used_12",
         "riddles_skip_used_12"},
    };
    for (auto& c : cases) {
        // gtest runs this once per test, so it is called again by hand to give each row the
        // fixture's starting state instead of what the previous row left.
        SetUp();
        const std::string mode(EnumName(c.mode));
        G::CurrentGameMode = c.mode;
        c.onLevel12();
        // Counted after the level was set, so the entries written by the level setter do not
        // disturb the count below.
        auto plainBefore = mem->Keys().size();
        EXPECT_FALSE(G::GetHintUsedForCurrentLevel()) << mode;
        G::SetHintUsedForCurrentLevel();
        EXPECT_EQ(mem->GetString(c.hintKey), "1") << mode;
        EXPECT_TRUE(G::GetHintUsedForCurrentLevel()) << mode;

        G::SetSkipUsedForCurrentLevel();
        // The test on the first character of skipKey tells an empty name from a real one. With a
        // skip registry the two calls add two keys; without one the skip call must add nothing,
        // leaving only the hint's key.
        EXPECT_EQ(mem->Keys().size(), plainBefore + (*c.skipKey ? 2 : 1)) << mode << ": one key per write";
        if (*c.skipKey) {
            EXPECT_EQ(mem->GetString(c.skipKey), "1") << mode;
            EXPECT_TRUE(G::GetSkipUsedForCurrentLevel(12)) << mode;
            // The level is passed in here, unlike the hint calls, which take it from the mode's
            // current level. Level 11 shows that an entry covers its own number only.
            EXPECT_FALSE(G::GetSkipUsedForCurrentLevel(11)) << mode;
            G::RemoveSkipUsedForCurrentLevel(12);
            EXPECT_FALSE(mem->HasKey(c.skipKey)) << mode;
        } else {
            // Plants the Lexorra key for the same level number, so a mode without a registry that
            // fell back to that prefix would be caught.
            mem->SetString(std::string("skip_used_12"), "1");  // another mode's entry is not this one's
            EXPECT_FALSE(G::GetSkipUsedForCurrentLevel(12)) << mode;
        }
        // The hint entry is still stored at this point; an unknown mode answers false because it
        // has no registry to look in.
        G::CurrentGameMode = GameModes(99);
        EXPECT_FALSE(G::GetHintUsedForCurrentLevel());
    }
    // The hint counts for its own level only.
    SetUp();
    G::SetPlayerCurrentLexorraLevel("12");
    G::SetHintUsedForCurrentLevel();
    G::SetPlayerCurrentLexorraLevel("13");
    EXPECT_FALSE(G::GetHintUsedForCurrentLevel());
}

// When the list has an entry above the stored number, the next one up is chosen, whether or not
// the stored number is itself in the list: with 2, 5, 9, a stored 5 leads to 9 and a stored 1 to
// 2. A single entry is returned for stored values on either side of it, 0 and 12 with the list 7.
// An empty list gives 0.
TEST_F(ProgressionRules, RotationWorkedExamples) {
    struct Case {
        std::vector<int> list;
        int stored;
        int expect;
    } cases[] = {
        {{2, 5, 9}, 5, 9}, {{2, 5, 9}, 9, 0}, {{2, 5, 9}, 1, 2},
        {{0, 1, 2, 3}, 2, 3}, {{0, 1, 2, 3}, 3, 3}, {{0, 1, 2, 3}, 5, 0},
        {{7}, 0, 7}, {{7}, 12, 7}, {{}, 4, 0}, {{}, 0, 0},
    };
    for (auto& c : cases) {
        // The list is assigned directly, so the choice is tested apart from the cleared registry.
        // Both rotations run through the same cases and must stay in step.
        G::RemainingChallengeSetsList = c.list;
        G::SetChallengeSetToShow(c.stored);
        EXPECT_EQ(G::GetNextChallengeSetToShow(), c.expect) << "challenge sets, S=" << c.stored;
        G::RemainingRewardedHardLevelsList = c.list;
        G::SetRewardedHardLevelToShow(c.stored);
        EXPECT_EQ(G::GetNextRewardedHardLevelToShow(), c.expect) << "hard levels, S=" << c.stored;
    }
}

TEST_F(ProgressionRules, ClearedRegistriesFeedTheRemainingLists) {
    // Sets are numbered 0 to 7, so this clears the whole range and leaves nothing to rotate
    // through; the stored 5 then gives 0.
    for (int set = 0; set <= 7; ++set) G::SetChallengeSetCleared(set);
    G::UpdateRemainingChallengeSetsList();
    EXPECT_TRUE(G::RemainingChallengeSetsList.empty());
    G::SetChallengeSetToShow(5);
    EXPECT_EQ(G::GetNextChallengeSetToShow(), 0);
    EXPECT_EQ(mem->GetInt("challenge_set_cleared_3"), 1);
    // A number outside the range reads as not cleared, since no entry was written for it.
    EXPECT_EQ(G::GetChallengeSetCleared(8), 0);

    // Hard levels run from 0 to 19, so clearing 0 to 18 leaves exactly one.
    for (int n = 0; n <= 18; ++n) G::SetRewardedHardLevelCleared(n);
    G::UpdateRemainingRewardedHardLevelsList();
    EXPECT_EQ(G::RemainingRewardedHardLevelsList, std::vector<int>{19});
    // One stored number below the last remaining level, one equal to it and one beyond it: the
    // rotation must settle on 19 each time.
    for (int stored : {1, 19, 40}) {
        G::SetRewardedHardLevelToShow(stored);
        EXPECT_EQ(G::GetNextRewardedHardLevelToShow(), 19);
    }
    EXPECT_EQ(G::NumberOfLevelsInCurrentChallengeSet(7), 20);
    EXPECT_EQ(G::NumberOfLevelsInCurrentChallengeSet(8), 0);
}

TEST_F(ProgressionRules, WinningARewardedHardLevelMovesTheRotation) {
    // Nothing is cleared yet, so the list starts with the full 20 levels.
    G::UpdateRemainingRewardedHardLevelsList();
    G::CurrentGameMode = GameModes::HardLevelsRewarded;
    G::SetCurrentRewardedHardLevel(1);
    G::SetRewardedHardLevelToShow(1);
    G::SetHintUsedForCurrentLevel();
    // A hint of another level, there to show that only the won level's entry is removed.
    mem->SetString("hard_level_hint_used_2", "1");
    const int saves = mem->SaveCount();
    // The won-level sequence, as the hard-level end screen runs it.
    G::CurrentGameMode = GameModes::Lexorra;
    // The current level number is read here and needed again when the hint is cleared, so both
    // steps must come before it is set to -1. The mode is already Lexorra by now, so neither step
    // may depend on CurrentGameMode.
    G::SetRewardedHardLevelCleared(G::CurrentRewardedHardLevel());
    G::ClearRewardedHardLevelHintUsed();
    G::SetCurrentRewardedHardLevel(-1);
    // The list must be rebuilt before the next level is chosen, or level 1 would still be in it.
    // Afterwards it holds 0, 2, 3 and so on up to 19.
    G::UpdateRemainingRewardedHardLevelsList();
    G::SetRewardedHardLevelToShow(G::GetNextRewardedHardLevelToShow());
    EXPECT_FALSE(mem->HasKey("hard_level_hint_used_1"));
    EXPECT_TRUE(mem->HasKey("hard_level_hint_used_2"));
    EXPECT_GT(mem->SaveCount(), saves) << "clearing the hint flushes";
    EXPECT_EQ(G::RemainingRewardedHardLevelsList.size(), 19u);
    EXPECT_EQ(G::RemainingRewardedHardLevelsList.front(), 0);
    // From the stored 1 the rotation goes up to 2 and does not return to the front of the list,
    // which is 0.
    EXPECT_EQ(G::RewardedHardLevelToShow(), 2);
}

TEST_F(ProgressionRules, OldChallengeSetHintsAreDeletedAndFlushed) {
    // Writes one entry more at each end than the method removes: it covers 1 to 8, so 0 and 9 must
    // survive.
    for (int n = 0; n <= 9; ++n) mem->SetString("challenge_set_hint_used_" + std::to_string(n), "1");
    const int saves = mem->SaveCount();
    G::ClearChallengeSetLevelHints();
    EXPECT_EQ(KeysStartingWith(*mem, "challenge_set_hint_used_"),
              (std::vector<std::string>{"challenge_set_hint_used_0", "challenge_set_hint_used_9"}));
    // Eight deletions share a single flush.
    EXPECT_EQ(mem->SaveCount(), saves + 1);
}

TEST_F(ProgressionRules, DailyCountdownFromTheStoredDay) {
    const DateTime day = DateTime::FromFields(2026, 12, 23, 10, 0, 0);
    // The text is the time left until 24 hours after the stored moment, hours and minutes without
    // leading zeros. After 18 h 53 min, 5 h 7 min remain, shown as 5:7. Once the time has passed,
    // both parts turn negative: 30 h 30 min gives -6:-30. With the clock 3 hours before the stored
    // moment, 27 hours remain and 3:0 is shown. Exactly one day left reads 23:59, not 0:0.
    struct Case {
        double minutesLater;
        const char* expect;
    } cases[] = {
        {90, "22:30"}, {0, "23:59"}, {1.0 / 60, "23:59"}, {24 * 60 - 1, "0:1"}, {18 * 60 + 53, "5:7"},
        {24 * 60, "0:0"}, {30 * 60, "-6:0"}, {30 * 60 + 30, "-6:-30"}, {-3 * 60, "3:0"},  // a day or more: hours within a day
    };
    G::SetDC_LastChallengeDay(G::DateTimeToText(day));
    for (auto& c : cases) {
        // Minutes are a double so that one row can be a single second, 1.0 / 60, which already
        // leaves less than a full day.
        WallClock::Set(day.AddSeconds(c.minutesLater * 60));
        EXPECT_EQ(G::TimeToNextDailyChallenge(), c.expect) << c.minutesLater << " min";
    }
    // A legacy culture form still counts down from its minute.
    G::SetDC_LastChallengeDay("12/23/2026 10:00:00 AM");
    WallClock::Set(day.AddSeconds(90 * 60));
    EXPECT_EQ(G::TimeToNextDailyChallenge(), "22:30");
    // No stored day: from the earliest date-time, so long past (negative components).
    mem->DeleteKey("DC_LastChallengeDay");
    // The earliest date-time is a midnight, so whole days drop out and only the 10 h 15 min since
    // the last midnight remain, with a minus sign.
    WallClock::Set(DateTime::FromFields(2026, 12, 23, 10, 15, 0));
    EXPECT_EQ(G::TimeToNextDailyChallenge(), "-10:-15");
    // The clock was replaced through a static call, so it has to be given back for later tests.
    // EXPECT failures do not leave the test, so this line is still reached after one.
    WallClock::Reset();
}

TEST_F(ProgressionRules, DailyAndMilestoneRegistriesWriteOnce) {
    // The second pass repeats the same writes; the key list below shows that no further entries
    // appear.
    for (int i = 0; i < 2; ++i) {
        G::SetDailyChallengeLevelCompleted(3);
        G::SetDailyChallengeFreeRewardCompleted(3);
        G::SetDailyChallengeVideoRewardCompleted(5);
    }
    EXPECT_TRUE(G::GetDailyChallengeLevelCompleted(3));
    EXPECT_FALSE(G::GetDailyChallengeLevelCompleted(4));
    EXPECT_TRUE(G::GetDailyChallengeFreeRewardCompleted(3));
    // Level 3 has its free reward but not its video reward, so the two registries must not share
    // an entry.
    EXPECT_FALSE(G::GetDailyChallengeVideoRewardCompleted(3));
    EXPECT_TRUE(G::GetDailyChallengeVideoRewardCompleted(5));
    // The keys come back in alphabetical order, not in the order of writing, where the level entry
    // came first.
    EXPECT_EQ(mem->Keys(), (std::vector<std::string>{"daily_challenge_free_reward_completed_3",
                                                     "daily_challenge_level_completed_3",
                                                     "daily_challenge_video_reward_completed_5"}));
    EXPECT_EQ(mem->GetString("daily_challenge_level_completed_3"), "1");

    // Each milestone has its own entry, so logging 20 says nothing about 10.
    EXPECT_FALSE(G::LoggedReachLevelEvent(20));
    G::SetReachLevelEvent(20);
    EXPECT_TRUE(G::LoggedReachLevelEvent(20));
    EXPECT_FALSE(G::LoggedReachLevelEvent(10));
    EXPECT_EQ(mem->GetString("c_reach_level_20"), "1");
}
