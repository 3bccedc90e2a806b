/*
 * Checks the saved properties of GlobalData against an in-memory store, both through the accessors
 * and by looking at what was really stored. Protected values live under encoded keys, migrate from
 * plain legacy keys at their first read and are then served from memory. The Pointers() table
 * drives the loops that apply one rule to many level pointers. Within a test, SetUp() starts over
 * with an empty store, while Restart() keeps the store and drops what was held in memory, as a new
 * run of the game would.
 */
#include <gtest/gtest.h>

#include <functional>

#include "StateTestSupport.h"
#include "state/CodecError.h"
#include "state/PreferenceStoreExtensions.h"

using namespace lx;
using lx::test::GlobalDataTest;
using lx::test::LogCapture;
using G = GlobalData;

namespace {
// The store knows a protected value by its encoded key, so asking for the plain name would miss
// it.
bool HasProtected(const std::string& name) {
    return G::Prefs().HasKey(PreferenceStoreExtensions::EncodedKey(name));
}
// Reads the store directly instead of the copy GlobalData holds in memory, which proves that a
// value was persisted. The fallback of -99 is a number no test expects, so a missing entry shows
// up as a mismatch.
int StoredProtected(const std::string& name) {
    return PreferenceStoreExtensions::GetFromStore<SafeInt>(name, SafeInt(-99), G::Prefs()).Value();
}

// Every protected value of the save format, written out independently of the code's table.
struct PointerRow {
    // Plain name of the protected entry; it is encoded before it reaches the store.
    const char* newKey;
    // Key of the old plain-text entry, which is removed once its value has migrated. The two
    // flower pointers share one.
    const char* legacyKey;
    std::function<std::string()> read;
    std::function<void(const std::string&)> write;
    // Last level of the mode. For a current pointer it is a cap on writes; for a highest pointer a
    // stored value above it counts as corrupt.
    int maximum;
    // True for a pointer that refuses lower values, false for one that may move back to replay
    // earlier levels.
    bool highest;
};
// The rows are built at the first call and shared by the tests in this process. They hold
// functions and not values, so a row stays valid after SetUp() or Restart().
const std::vector<PointerRow>& Pointers() {
    static const std::vector<PointerRow> rows = {
        {"Player_Current_Level_New", "player_current_level", G::PlayerLexorraLevel, G::SetPlayerLexorraLevel, 271, true},
        {"Player_Level_New", "player_level", G::PlayerCurrentLexorraLevel, G::SetPlayerCurrentLexorraLevel, 271, false},
        {"Player_Dingbats_Level", "player_dingbats_level", G::PlayerDingbatsLevel, G::SetPlayerDingbatsLevel, 40, true},
        {"Player_Dingbats_Current_Level", "player_current_dingbats_level", G::PlayerCurrentDingbatsLevel,
         G::SetPlayerCurrentDingbatsLevel, 40, false},
        {"Player_Word_Petals_Level", "player_word_petals_level", G::PlayerWordPetalsLevel, G::SetPlayerWordPetalsLevel, 40, true},
        {"Player_Word_Petals_Current_Level", "player_current_word_petals_level", G::PlayerCurrentWordPetalsLevel,
         G::SetPlayerCurrentWordPetalsLevel, 40, false},
        {"Player_Hard_Level", "player_non_rewarded_hard_level", G::PlayerNonRewardedHardLevel,
         G::SetPlayerNonRewardedHardLevel, 20, true},
        {"Player_Current_Hard_Level", "player_current_non_rewarded_hard_level", G::PlayerCurrentNonRewardedHardLevel,
         G::SetPlayerCurrentNonRewardedHardLevel, 20, false},
        {"Player_Extreme_Level_New", "player_extreme_level", G::PlayerExtremeChallengeLevel, G::SetPlayerExtremeChallengeLevel,
         20, true},
        {"Player_Extreme_Level_Current_New", "player_current_extreme_level", G::PlayerCurrentExtremeChallengeLevel,
         G::SetPlayerCurrentExtremeChallengeLevel, 20, false},
        {"Player_Animal_Level", "player_animal_challenge_level", G::PlayerAnimalChallengeLevel, G::SetPlayerAnimalChallengeLevel,
         20, true},
        {"Player_Current_Animal_Level", "player_current_animal_challenge_level", G::PlayerCurrentAnimalChallengeLevel,
         G::SetPlayerCurrentAnimalChallengeLevel, 20, false},
        {"Player_FandV_Level", "player_fruits_veggies_level", G::PlayerFruitsAndVeggiesChallengeLevel,
         G::SetPlayerFruitsAndVeggiesChallengeLevel, 20, true},
        {"Player_Current_FandV_Level", "player_current_fruits_veggies_level", G::PlayerCurrentFruitsAndVeggiesChallengeLevel,
         G::SetPlayerCurrentFruitsAndVeggiesChallengeLevel, 20, false},
        {"Player_Cars_Level", "player_car_brands_challenge_level", G::PlayerCarBrandsChallengeLevel,
         G::SetPlayerCarBrandsChallengeLevel, 20, true},
        {"Player_Current_Cars_Level", "player_current_car_brands_level", G::PlayerCurrentCarBrandsChallengeLevel,
         G::SetPlayerCurrentCarBrandsChallengeLevel, 20, false},
        {"Player_Girls_Level", "player_girl_names_challenge_level", G::PlayerGirlNamesChallengeLevel,
         G::SetPlayerGirlNamesChallengeLevel, 20, true},
        {"Player_Current_Girls_Level", "player_current_girl_names_level", G::PlayerCurrentGirlNamesChallengeLevel,
         G::SetPlayerCurrentGirlNamesChallengeLevel, 20, false},
        {"Player_Flowers_Level", "player_flower_names_challenge_level", G::PlayerFlowerNamesChallengeLevel,
         G::SetPlayerFlowerNamesChallengeLevel, 20, true},
        {"Player_Current_Flowers_Level", "player_flower_names_challenge_level", G::PlayerCurrentFlowerNamesChallengeLevel,
         G::SetPlayerCurrentFlowerNamesChallengeLevel, 20, false},
        {"Player_Boys_Level", "player_boy_names_challenge_level", G::PlayerBoyNamesChallengeLevel,
         G::SetPlayerBoyNamesChallengeLevel, 20, true},
        {"Player_Boys_Current_Level", "player_current_boy_names_level", G::PlayerCurrentBoyNamesChallengeLevel,
         G::SetPlayerCurrentBoyNamesChallengeLevel, 20, false},
        {"Player_Movies_Level", "player_movies_challenge_level", G::PlayerMoviesChallengeLevel, G::SetPlayerMoviesChallengeLevel,
         20, true},
        {"Player_Movies_Current_Level", "player_current_movies_level", G::PlayerCurrentMoviesChallengeLevel,
         G::SetPlayerCurrentMoviesChallengeLevel, 20, false},
        {"Player_Riddle_Level", "player_riddles_challenge_level", G::PlayerRiddlesChallengeLevel,
         G::SetPlayerRiddlesChallengeLevel, 20, true},
        {"Player_Riddle_Current_Level", "player_current_riddles_level", G::PlayerCurrentRiddlesChallengeLevel,
         G::SetPlayerCurrentRiddlesChallengeLevel, 20, false},
    };
    return rows;
}
}  // namespace

TEST_F(GlobalDataTest, FreshInstallReadsDefaultsAndStoresOnlyTheBalance) {
    // The capture starts before the first read, because the message appears while a value is being
    // read. The table has 26 pointers and the balance makes 27 reads; two pointers stay silent,
    // which leaves the 25 lines expected below.
    LogCapture log;
    for (auto& p : Pointers()) EXPECT_EQ(p.read(), "1") << p.newKey;
    EXPECT_EQ(G::BulbCounter(), "0");
    // Unlike the pointers, the balance writes its default of 0 as soon as it is read.
    EXPECT_TRUE(HasProtected("Safe_Bulb_Counter"));
    EXPECT_EQ(StoredProtected("Safe_Bulb_Counter"), 0);
    EXPECT_EQ(mem->Keys().size(), 1u) << "no pointer is stored until it is first set";
    // 25 pointers log the fresh-install line; the hard-level and animal highest pointers do not.
    EXPECT_EQ(log.Count("NO SAVED DATA. CREATED NEW ONE(bulbs)"), 25);
}

TEST_F(GlobalDataTest, LegacySaveMigratesOnFirstRead) {
    mem->SetString("player_current_level", "37");
    mem->SetString("bulb_counter", "120");
    {
        // The inner scope ends this capture before the second one starts, so the messages of the
        // two runs are counted apart.
        LogCapture log;
        EXPECT_EQ(G::PlayerLexorraLevel(), "37");
        EXPECT_EQ(G::BulbCounter(), "120");
        EXPECT_EQ(log.Count("CONVERTING FROM OLD SAVE DATA(bulbs)"), 2);
    }
    EXPECT_TRUE(HasProtected("Player_Current_Level_New"));
    EXPECT_TRUE(HasProtected("Safe_Bulb_Counter"));
    EXPECT_FALSE(mem->HasKey("player_current_level"));
    EXPECT_FALSE(mem->HasKey("bulb_counter"));
    EXPECT_EQ(G::PlayerCurrentLexorraLevel(), "1") << "the main mode's current pointer had no legacy value";
    EXPECT_GE(mem->SaveCount(), 2) << "each migrated value is flushed";

    // The legacy keys are gone by now and memory is dropped, so 37 and 120 can come from nowhere
    // but the new protected entries.
    Restart();
    LogCapture log;
    EXPECT_EQ(G::PlayerLexorraLevel(), "37");
    EXPECT_EQ(G::BulbCounter(), "120");
    EXPECT_EQ(log.Count("V2 TYPE DATA LOADED(bulbs)"), 2);
}

TEST_F(GlobalDataTest, EveryPointerMigratesFromItsOwnLegacyKey) {
    for (auto& p : Pointers()) {
        // Each row needs an empty store. Otherwise the second flower row would find the results of
        // the first, which uses the same legacy key.
        SetUp();
        // The spaces check that the migration parses leniently: the text " 7 " is stored as the
        // number 7.
        mem->SetString(p.legacyKey, " 7 ");
        EXPECT_EQ(p.read(), "7") << p.newKey;
        EXPECT_EQ(StoredProtected(p.newKey), 7) << p.newKey;
        EXPECT_FALSE(mem->HasKey(p.legacyKey)) << p.legacyKey;
        // The legacy key returns with another value. If the accessor went back to the store and
        // migrated again, it would answer 9.
        mem->SetString(p.legacyKey, "9");
        EXPECT_EQ(p.read(), "7") << "read once, then served from memory: " << p.newKey;
    }
    SetUp();
    // Text that is no number migrates as 0, which is a valid balance.
    mem->SetString("bulb_counter", "not a number");
    EXPECT_EQ(G::BulbCounter(), "0");
}

// The first read takes the legacy value and deletes its key, so the other pointer finds nothing
// and falls back to 1. Both orders are tried because the outcome depends on the order alone.
TEST_F(GlobalDataTest, SharedFlowerLegacyKeyGoesToWhicheverPointerIsReadFirst) {
    mem->SetString("player_flower_names_challenge_level", "5");
    EXPECT_EQ(G::PlayerFlowerNamesChallengeLevel(), "5");
    EXPECT_EQ(G::PlayerCurrentFlowerNamesChallengeLevel(), "1");

    SetUp();
    mem->SetString("player_flower_names_challenge_level", "5");
    EXPECT_EQ(G::PlayerCurrentFlowerNamesChallengeLevel(), "5");
    EXPECT_EQ(G::PlayerFlowerNamesChallengeLevel(), "1");
}

TEST_F(GlobalDataTest, HighestPointersOnlyRiseUnlessCorrupt) {
    // Unparsable text counts as 0. Over a stored 12 it is simply a lower value and is ignored;
    // over a corrupt 300 it replaces the value. A stored 271 is the maximum itself, not corrupt,
    // so 10 does not replace it.
    struct Case {
        int stored;
        const char* set;
        int expect;
    } cases[] = {
        {12, "10", 12}, {12, "12", 12}, {12, "15", 15}, {12, "abc", 12},
        {300, "10", 10},  // above 271: replaced even by a lower value
        {300, "abc", 1},  // stores 0, which reads as level 1
        {271, "10", 271},
    };
    for (auto& c : cases) {
        SetUp();
        // Puts the raw number in place without the rule under test, which allows a start value
        // such as 300.
        G::SetLXLevels(SafeInt(c.stored));
        G::SetPlayerLexorraLevel(c.set);
        EXPECT_EQ(G::PlayerLexorraLevel(), std::to_string(c.expect)) << c.stored << " <- " << c.set;
        // Reading again after a restart shows that the store holds the same result as memory did.
        Restart();
        EXPECT_EQ(G::PlayerLexorraLevel(), std::to_string(c.expect)) << "persisted";
    }
    for (auto& p : Pointers()) {
        if (!p.highest) continue;
        SetUp();
        // A highest pointer is not capped when written. For the main mode 276 is accepted because
        // it is above 1, and the following 3 then replaces it because 276 lies above 271.
        p.write(std::to_string(p.maximum + 5));
        p.write("3");
        EXPECT_EQ(p.read(), "3") << p.newKey << ": an out-of-range highest is replaced";
    }
}

// A pointer below 1 reads as 1, so no value can show a level 0 board.
TEST_F(GlobalDataTest, CurrentPointersAreCappedAndReadAtLeastOne) {
    // Values above 40 are cut to 40. Zero, negative numbers and unparsable text, which counts as
    // 0, all read as 1.
    struct Case {
        const char* set;
        const char* expect;
    } cases[] = {{"55", "40"}, {"40", "40"}, {"12", "12"}, {"0", "1"}, {"-3", "1"}, {"x", "1"}};
    for (auto& c : cases) {
        SetUp();
        G::SetPlayerCurrentDingbatsLevel(c.set);
        EXPECT_EQ(G::PlayerCurrentDingbatsLevel(), c.expect) << c.set;
    }
    for (auto& p : Pointers()) {
        if (p.highest) continue;
        SetUp();
        p.write("999");
        EXPECT_EQ(p.read(), std::to_string(p.maximum)) << p.newKey;
    }
    SetUp();
    G::SetPlayerLexorraLevel("12");
    // The current pointer may fall behind the highest one. The pair below gives the highest first,
    // so 12 comes before 3.
    G::SetPlayerCurrentLexorraLevel("3");
    EXPECT_EQ(G::PlayerCurrentLexorraLevel(), "3");
    EXPECT_EQ(G::PlayerCurrentAndHighestLevelsInCurrentGameMode(), std::make_pair(12, 3));
}

TEST_F(GlobalDataTest, ProtectedWritesFlushAndPlainWritesDoNot) {
    // Taken as a baseline, so that saves made during the set-up do not matter.
    const int before = mem->SaveCount();
    G::SetSpinWheelLevelCounter(4);
    G::SetUsername("ada");
    EXPECT_EQ(mem->SaveCount(), before);
    G::SetBulbCounter("150");
    EXPECT_EQ(mem->SaveCount(), before + 1);
    EXPECT_EQ(StoredProtected("Safe_Bulb_Counter"), 150);
    // The balance is handled as text, so sums go through ParseIntLenient: 150 - 200 gives -50,
    // which is kept as it is.
    G::SetBulbCounter(std::to_string(G::ParseIntLenient(G::BulbCounter()) - 200));
    EXPECT_EQ(G::BulbCounter(), "-50") << "no bounds on the balance here";
}

TEST_F(GlobalDataTest, TamperedOrUndecodableProtectedValuesSettleAndAreRewritten) {
    // The forged entry is a real SafeInt whose "v" has its low eight bits flipped, written back
    // through the normal serializer. It can still be decoded, so it is the content that has to be
    // rejected. It must be in place before the first read, after which the balance comes from
    // memory.
    nlohmann::json forged = SafeInt(5000);
    forged["v"] = forged["v"].get<uint64_t>() ^ 0xFF;
    mem->SetString(PreferenceStoreExtensions::EncodedKey("Safe_Bulb_Counter"), *SerializationExtensions::Serialize(forged));
    EXPECT_EQ(G::BulbCounter(), "0");
    EXPECT_EQ(StoredProtected("Safe_Bulb_Counter"), 0) << "rewritten with the value the game reads";

    const std::string key = PreferenceStoreExtensions::EncodedKey("Player_Dingbats_Level");
    // This text cannot be decoded at all. The pointer then reads as its default 1, logs an error
    // with the plain name and stores 1 over the bad entry.
    mem->SetString(key, "not-cipher-text");
    LogCapture log;
    EXPECT_EQ(G::PlayerDingbatsLevel(), "1");
    EXPECT_TRUE(log.AnyErrorContaining("Player_Dingbats_Level is unusable"));
    EXPECT_EQ(StoredProtected("Player_Dingbats_Level"), 1);
    // The pointer works normally after the repair: 4 is above the 1 it settled on, so it is
    // accepted.
    G::SetPlayerDingbatsLevel("4");
    EXPECT_EQ(G::PlayerDingbatsLevel(), "4");
}

TEST_F(GlobalDataTest, PlainPropertiesKeepTheirRules) {
    EXPECT_EQ(G::SoundOnOff(), 1);
    EXPECT_EQ(G::SpinWheelLevelCounter(), 1);
    EXPECT_EQ(G::CurrentChallengeSet(), -1);
    EXPECT_EQ(G::CurrentRewardedHardLevel(), -1);
    EXPECT_EQ(G::AvatarName(), "avatar_6");
    EXPECT_FALSE(G::AuthToken().has_value());
    EXPECT_EQ(G::DeviceID(), "");

    // The star total does not fall: 20 after 50 leaves 50. The level total below ignores a
    // negative number, and the daily level is capped at 30.
    G::SetPlayerTotalNumberOfStars(50);
    G::SetPlayerTotalNumberOfStars(20);
    EXPECT_EQ(G::PlayerTotalNumberOfStars(), 50);
    G::SetGrandTotalOfLevelsPlayed(9);
    G::SetGrandTotalOfLevelsPlayed(-1);
    EXPECT_EQ(G::GrandTotalOfLevelsPlayed(), 9);
    G::SetPlayerCurrentDailyChallengeLevel(31);
    EXPECT_EQ(G::PlayerCurrentDailyChallengeLevel(), 30);

    // Both start at -1, so the 0 expected later proves that the callbacks ran and received the new
    // value.
    int soundHeard = -1, musicHeard = -1;
    G::SoundLevelChanged = [&](int v) { soundHeard = v; };
    G::MusicLevelChanged = [&](int v) { musicHeard = v; };
    G::SetSoundOnOff(0);
    G::SetmusicOnOff(0);
    // The callbacks are static and capture local variables by reference, so they must be cleared
    // before this test returns.
    G::SoundLevelChanged = nullptr;
    G::MusicLevelChanged = nullptr;
    EXPECT_EQ(soundHeard, 0);
    EXPECT_EQ(musicHeard, 0);
    // The fallback 9 tells a stored 0 from a missing key.
    EXPECT_EQ(mem->GetInt("sounds", 9), 0);
    EXPECT_EQ(mem->GetInt("music", 9), 0);

    // The store key is built from the current extreme level. With level 7 the stars go to
    // extreme_level_7_stars; after the move to 8 the property looks at another key, which is still
    // empty.
    G::SetPlayerCurrentExtremeChallengeLevel("7");
    G::SetCurrentExtremeLevelStars(3);
    EXPECT_EQ(mem->GetInt("extreme_level_7_stars"), 3);
    G::SetPlayerCurrentExtremeChallengeLevel("8");
    EXPECT_EQ(G::CurrentExtremeLevelStars(), 0) << "the key follows the current extreme level";
}

TEST_F(GlobalDataTest, DeveloperModeIsReadAtFirstUse) {
    // This first use fixes the switch at off, so the configuration loaded below has no effect
    // until Restart().
    EXPECT_EQ(G::ExtremeChallengeUnlockLevel(), 300);
    EXPECT_DOUBLE_EQ(G::DailyChallengeTotalHours(), 24.0);
    Config::LoadFromJson({{"developer", {{"developerMode", true}}}});
    EXPECT_EQ(G::ExtremeChallengeUnlockLevel(), 300) << "the switch is read once per run";
    Restart();
    EXPECT_EQ(G::ExtremeChallengeUnlockLevel(), 40);
    // In developer mode the wait drops from 24 hours to about 0.0833 hours, which is five minutes.
    EXPECT_DOUBLE_EQ(G::DailyChallengeTotalHours(), 0.0833333);
}

TEST_F(GlobalDataTest, LenientParseAndDateTimeText) {
    // The whole text must be one integer, with an optional sign and spaces around it; anything
    // else gives 0. So "12a" is not read as 12, and 2147483648, one above the largest int, gives 0
    // instead of wrapping.
    struct Case {
        const char* text;
        int value;
    } ints[] = {{"12", 12}, {" 12 ", 12}, {"+7", 7}, {"-3", -3}, {"", 0}, {"abc", 0}, {"12a", 0},
                {"1.5", 0}, {"2147483647", 2147483647}, {"2147483648", 0}, {"+-1", 0}, {"-", 0}};
    for (auto& c : ints) EXPECT_EQ(G::ParseIntLenient(c.text), c.value) << "'" << c.text << "'";

    DateTime t = DateTime::FromFields(2026, 12, 23, 10, 7, 5);
    EXPECT_EQ(G::DateTimeToText(t), "2026-12-23T10:07:05");
    EXPECT_EQ(G::ParseDateTime(G::DateTimeToText(t)), t);
    // Besides the form the game writes, the parser takes month-first dates with AM or PM or a
    // 24-hour time. Half past twelve AM is 0:30, and impossible dates such as month 13 give no
    // value.
    struct DateCase {
        const char* text;
        std::optional<DateTime> when;
    } dates[] = {
        {"12/23/2026 10:07:05 AM", t},
        {"12/23/2026 12:30:00 AM", DateTime::FromFields(2026, 12, 23, 0, 30)},
        {"12/23/2026 1:30:00 PM", DateTime::FromFields(2026, 12, 23, 13, 30)},
        {"12/23/2026 13:30:00", DateTime::FromFields(2026, 12, 23, 13, 30)},
        {"", std::nullopt}, {"soon", std::nullopt}, {"13/40/2026 10:00:00", std::nullopt},
    };
    for (auto& d : dates) EXPECT_EQ(G::ParseDateTime(d.text), d.when) << d.text;
}

TEST_F(GlobalDataTest, DumpAllShowsValuesAsTheGameReadsThem) {
    G::SetPlayerLexorraLevel("12");
    G::SetAuthToken("secret-token");
    G::CurrentGameMode = GameModes::Dingbats;
    G::RemainingChallengeSetsList = {1, 2};
    auto j = G::DumpAll();
    // Some values appear twice in different types: the pointer as the text "12" and its raw number
    // as 12, likewise the balance.
    EXPECT_EQ(j["PlayerLexorraLevel"], "12");
    EXPECT_EQ(j["LXLevels"], 12);
    EXPECT_EQ(j["BulbCounter"], "0");
    EXPECT_EQ(j["BulbsNew"], 0);
    EXPECT_EQ(j["SoundOnOff"], 1);
    EXPECT_EQ(j["AvatarName"], "avatar_6");
    EXPECT_EQ(j["CurrentGameMode"], "Dingbats");
    EXPECT_EQ(j["RemainingChallengeSetsList"], nlohmann::json({1, 2}));
    EXPECT_EQ(j["levelRestarted"], false);
    EXPECT_TRUE(j["RefeshToken"].is_null());
    // Searches the complete dump, so the token would be found under whatever key it appeared.
    EXPECT_EQ(j.dump().find("secret-token"), std::string::npos) << "tokens never leave the store";
}
