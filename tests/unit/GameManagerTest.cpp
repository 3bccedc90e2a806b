// The start-up steps of the game manager: back-filled totals for older saves, the unlock-all
// rule for existing players, and the developer switches from the configuration.
#include "StateTestSupport.h"

#include "platform/EventSystem.h"
#include "platform/Text.h"
#include "ui/GameManager.h"

namespace lx::test {
namespace {

// Adds a game manager to the global data fixture. It belongs to no scene node, so the tests call
// its start-up steps directly, in the order they need.
class GameManagerTest : public GlobalDataTest {
protected:
    GameManager gm;
};

TEST_F(GameManagerTest, CalculateTotalStarsBackFillsOlderSaves) {
    // The four level fields hold the level a player has reached, so 50 means 49 finished, except
    // at a list's maximum, where the last level counts too. The first case is therefore 49 + 40 =
    // 89.
    struct Case {
        const char* what;
        int main, dingbats, nonRewardedHard, animal;
        int rewardedHardWon;
        int storedStars;
        int stars, levels;
    };
    const Case cases[] = {
        {"spec example: main 50, Dingbats at its maximum", 50, 40, 1, 1, 0, 0, 89, 89},
        {"main 120 only", 120, 1, 1, 1, 0, 0, 119, 119},
        {"new player (highest 1): skipped", 1, 40, 1, 1, 0, 0, 0, 0},
        {"main at its maximum counts its last level", 271, 1, 1, 1, 0, 0, 271, 271},
        {"hard levels weigh two stars", 10, 1, 5, 1, 3, 0, 9 + 8 + 6, 9 + 4 + 3},
        {"a challenge set counts its levels", 10, 1, 1, 20, 0, 0, 9 + 20, 9 + 20},
        {"a star total already there: not recomputed", 120, 1, 1, 1, 0, 7, 7, 0},
    };
    for (const Case& c : cases) {
        // Repeats the fixture's set-up for each case, so values stored by one do not leak into the
        // next.
        SetUp();
        GlobalData::SetPlayerLexorraLevel(std::to_string(c.main));
        GlobalData::SetPlayerDingbatsLevel(std::to_string(c.dingbats));
        GlobalData::SetPlayerNonRewardedHardLevel(std::to_string(c.nonRewardedHard));
        GlobalData::SetPlayerAnimalChallengeLevel(std::to_string(c.animal));
        // Zero leaves the total unset, the state in which the back-fill runs; a stored 7 stays 7
        // and no levels are added.
        if (c.storedStars) GlobalData::SetPlayerTotalNumberOfStars(c.storedStars);
        for (int n = 0; n < c.rewardedHardWon; ++n) GlobalData::SetRewardedHardLevelCleared(n);
        // Runs before the totals because it rebuilds the list of unwon rewarded hard levels from
        // the marks just set. With three won, the hard case gives 9 + 4*2 + 3*2 = 23 stars for 16
        // levels.
        gm.CheckHardLevelsCompletion();
        gm.CalculateTotalStars();
        EXPECT_EQ(GlobalData::PlayerTotalNumberOfStars(), c.stars) << c.what;
        EXPECT_EQ(GlobalData::GrandTotalOfLevelsPlayed(), c.levels) << c.what;
    }
}

TEST_F(GameManagerTest, RemainingListsSkipClearedEntries) {
    GlobalData::SetChallengeSetCleared(2);
    // Clears the first and last of the 20 rewarded levels, so both edges of the list are tested
    // and 1 to 18 remain.
    GlobalData::SetRewardedHardLevelCleared(0);
    GlobalData::SetRewardedHardLevelCleared(19);
    gm.CheckForChallengSetsCompletion();
    gm.CheckHardLevelsCompletion();
    EXPECT_EQ(GlobalData::RemainingChallengeSetsList, (std::vector<int>{0, 1, 3, 4, 5, 6, 7}));
    ASSERT_EQ(GlobalData::RemainingRewardedHardLevelsList.size(), 18u);
    EXPECT_EQ(GlobalData::RemainingRewardedHardLevelsList.front(), 1);
    EXPECT_EQ(GlobalData::RemainingRewardedHardLevelsList.back(), 18);
}

TEST_F(GameManagerTest, UnlockAllForExistingPlayersOnly) {
    struct Case { bool devSwitch; int stars; int checkedBefore; int unlocked; };
    const Case cases[] = {
        {false, 0, 0, 0},   // a fresh player never gets it from the rule
        {false, 12, 0, 1},  // stars from an older version, first launch with the check
        {false, 12, 1, 0},  // the check already ran once
        {true, 0, 1, 1},    // developer switch
    };
    for (const Case& c : cases) {
        SetUp();
        // `gm` is shared by all the cases, so the switch is set each time, also back to false.
        gm.unlockAllGameModes = c.devSwitch;
        if (c.stars) GlobalData::SetPlayerTotalNumberOfStars(c.stars);
        GlobalData::SetCheckUnlockAllChallenges(c.checkedBefore);
        gm.CheckChallengeUnlockForExistingPlayers();
        EXPECT_EQ(GlobalData::UnlockAllChallenges(), c.unlocked) << c.devSwitch << " " << c.stars << " " << c.checkedBefore;
        // The check is marked as done even when nothing was unlocked. Otherwise a fresh player who
        // earns stars later would be taken for an existing one at the next launch.
        EXPECT_EQ(GlobalData::CheckUnlockAllChallenges(), 1);
    }
}

TEST_F(GameManagerTest, DeveloperSwitchesComeFromTheConfiguration) {
    // Seeds values the switches have to change; without them the deletions below would prove
    // nothing.
    GlobalData::SetBulbCounter("70");
    GlobalData::Prefs().SetString("username", "ada");
    GlobalData::SetWordPetalsTutorialCompleted(1);
    Config::LoadFromJson({{"developer",
                           {{"developerMode", true},
                            {"deleteUsername", true},
                            {"deleteWordPetalsTutorialCompletionKey", true},
                            {"clearAllLexorraLevels", true},
                            {"clearAllDingbatLevels", true},
                            {"clearAllMoviesLevels", true}}}});
    // Reading only fills the manager's fields; the store changes in CheckDeveloperModeAndOthers().
    // A switch absent from the configuration, such as deleteAllKey, reads as false.
    gm.ReadSwitchesFromConfig();
    EXPECT_TRUE(gm.developerMode);
    EXPECT_FALSE(gm.deleteAllKey);
    gm.CheckDeveloperModeAndOthers();
    EXPECT_EQ(GlobalData::BulbCounter(), "100000");
    EXPECT_FALSE(GlobalData::Prefs().HasKey("username"));
    EXPECT_EQ(GlobalData::WordPetalsTutorialCompleted(), 0);
    EXPECT_EQ(GlobalData::PlayerLexorraLevel(), "271");
    EXPECT_EQ(GlobalData::PlayerDingbatsLevel(), "40");
    EXPECT_EQ(GlobalData::PlayerMoviesChallengeLevel(), "20");
    // The grand total is 311, from the main and Dingbats levels; the 20 movies levels are not part
    // of it.
    EXPECT_EQ(GlobalData::GrandTotalOfLevelsPlayed(), 271 + 40);
}

TEST_F(GameManagerTest, DeleteAllKeyWipesTheStoreFirst) {
    GlobalData::SetBulbCounter("70");
    GlobalData::SetPlayerSessionCount(9);
    gm.deleteAllKey = true;
    gm.CheckDeveloperModeAndOthers();
    // After the wipe both counters read as their defaults, the number 0 and the string "0", not
    // the values stored above.
    EXPECT_EQ(GlobalData::PlayerSessionCount(), 0);
    EXPECT_EQ(GlobalData::BulbCounter(), "0");
}

TEST_F(GameManagerTest, DeveloperModeAnswerLabel) {
    GameManager::DeveloperModeAnswer("RAINBOW");  // no instance: nothing to show, no crash
    Text label;
    gm.developerModeAnswer = &label;
    // Called on the object itself, since the static form above needs a registered instance and
    // Awake() has not run here.
    gm.SetDeveloperModeAnswer("RAINBOW");
    EXPECT_EQ(label.GetText(), "Answer: RAINBOW");
}

TEST_F(GameManagerTest, CreationSwitchesMultiTouchOff) {
    // Reset brings multi-touch back on, so the change seen below can only come from Awake(). The
    // reset at the end does the same for later tests.
    EventSystem::Reset();
    ASSERT_TRUE(EventSystem::MultiTouchEnabled());
    gm.Awake();
    EXPECT_FALSE(EventSystem::MultiTouchEnabled());
    gm.OnDestroy();  // no node owns it: forget the instance before it goes
    EventSystem::Reset();
}

}  // namespace
}  // namespace lx::test
