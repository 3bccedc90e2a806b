// Hand-damaged saves: what the player keeps. Each fixture is a small save file as a support
// engineer or a broken disk might leave it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "StateTestSupport.h"
#include "platform/FilePreferenceStore.h"
#include "state/PreferenceStoreExtensions.h"

using namespace lx;
using lx::test::LogCapture;
using lx::test::ReadAll;
using lx::test::TempDir;
using G = GlobalData;
namespace fs = std::filesystem;

namespace {
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
std::string SaveWith(const std::string& entries) {
    return R"({"format":"lexorra-preferences","version":1,"entries":{)" + entries + "}}";
}
// Protected entries as the game writes them, for fixtures that also hold hand-made damage.
std::string Protected(const std::string& name, int value) {
    MemoryPreferenceStore m;
    PreferenceStoreExtensions::SetToStore(SafeInt(value), name, m);
    const auto& [k, v] = *m.AllEntries().begin();
    return "\"" + k + "\":\"" + std::get<std::string>(v) + "\"";
}
std::vector<std::string> DamagedCopies(const TempDir& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir.path))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path().string());
    return out;
}

// GlobalData over a file store in a temporary folder, as the game runs it.
class SaveSalvage : public ::testing::Test {
protected:
    TempDir dir;
    std::string path = dir / "preferences.json";
    void SetUp() override {
        Config::LoadFromJson({{"developer", {{"developerMode", false}}}});
        Log::SetQuiet(true);
    }
    void TearDown() override {
        G::ResetRuntime();
        PreferenceStore::SetInstance(nullptr);
    }
    FilePreferenceStore& Open() {
        G::ResetRuntime();
        auto s = std::make_unique<FilePreferenceStore>(path);
        auto* raw = s.get();
        PreferenceStore::SetInstance(std::move(s));
        return *raw;
    }
};
}  // namespace

// One bad entry costs that entry, never the rest of the save.
TEST_F(SaveSalvage, AnEntryOfTheWrongTypeIsDroppedAloneAndKeptInTheSetAsideCopy) {
    struct Case {
        const char* what;
        const char* entry;        // the damaged entry, value for "levels_grand_total"
        int grandTotalReads;      // what the game then reads (0 = default, the entry is gone)
        bool dropped;
    } cases[] = {
        {"a fraction", "12.5", 0, true},
        {"a whole float", "12.0", 12, false},
        {"a boolean", "true", 0, true},
        {"null", "null", 0, true},
        {"an object", R"({"n":12})", 0, true},
        {"an array", "[12]", 0, true},
        {"beyond 32 bits", "4294967296", 0, true},
        {"a number written as text", R"("12")", 12, false},
        {"a number as text with blanks", R"(" 12 ")", 12, false},
    };
    for (const Case& c : cases) {
        TempDir d;
        path = d / "preferences.json";
        const std::string text = SaveWith(Protected("Player_Current_Level_New", 37) + "," +
                                          Protected("Safe_Bulb_Counter", 120) + R"(,"sounds":0,"levels_grand_total":)" +
                                          c.entry);
        WriteFile(path, text);
        LogCapture log;
        FilePreferenceStore& store = Open();
        EXPECT_EQ(store.LoadedFrom(), FilePreferenceStore::Source::Main) << c.what;
        EXPECT_EQ(G::PlayerLexorraLevel(), "37") << c.what << ": progress kept";
        EXPECT_EQ(G::BulbCounter(), "120") << c.what << ": bulbs kept";
        EXPECT_EQ(G::SoundOnOff(), 0) << c.what;
        EXPECT_EQ(G::GrandTotalOfLevelsPlayed(), c.grandTotalReads) << c.what;
        EXPECT_EQ(store.DroppedEntries().size(), c.dropped ? 1u : 0u) << c.what;
        auto copies = DamagedCopies(d);
        if (c.dropped) {
            EXPECT_TRUE(log.AnyErrorContaining("dropped entry levels_grand_total")) << c.what;
            ASSERT_EQ(copies.size(), 1u) << c.what;
            EXPECT_EQ(ReadAll(copies[0]), text) << c.what << ": the file as found is kept for support";
            EXPECT_TRUE(fs::exists(path)) << c.what << ": the main file is not moved away";
        } else {
            EXPECT_TRUE(copies.empty()) << c.what;
        }
    }
}

// Stars kept as text "28" must not be overwritten by a lower total later (the setter compares
// with what it reads).
TEST_F(SaveSalvage, NumbersWrittenAsTextReadAsNumbersWhereAnIntegerIsExpected) {
    WriteFile(path, SaveWith(R"("player_total_number_of_stars":"28","player_session_count":"3")"));
    Open();
    EXPECT_EQ(G::PlayerTotalNumberOfStars(), 28);
    G::SetPlayerTotalNumberOfStars(14);
    EXPECT_EQ(G::PlayerTotalNumberOfStars(), 28) << "only rises";
    G::SetPlayerSessionCount(G::PlayerSessionCount() + 1);
    EXPECT_EQ(G::PlayerSessionCount(), 4);
}

TEST_F(SaveSalvage, OversizedTextIsRefusedByTheWriterAndDroppedByTheReader) {
    const std::string big(PreferenceStore::MaxTextBytes + 1, 'x');
    FilePreferenceStore& store = Open();
    store.SetString("username", "Ada");
    EXPECT_FALSE(store.SetString("username", big));
    EXPECT_EQ(store.GetString("username"), "Ada") << "the old value stays";
    EXPECT_TRUE(store.SetString("edge", std::string(PreferenceStore::MaxTextBytes, 'y')));
    WriteFile(path, SaveWith(R"("sounds":0,"username":")" + big + "\""));
    FilePreferenceStore& reread = Open();
    EXPECT_EQ(reread.GetInt("sounds", 1), 0);
    EXPECT_FALSE(reread.HasKey("username"));
}

// Only a file that is not the format falls back to the backup; when both are unusable a new
// player starts, and both damaged copies stay for support.
TEST_F(SaveSalvage, BothCopiesUnusableStartsANewPlayerAndKeepsBoth) {
    WriteFile(path, "{\"format\":\"lexorra-preferences\",\"ver");
    WriteFile(path + ".bak", "not json");
    LogCapture log;
    FilePreferenceStore& store = Open();
    EXPECT_EQ(store.LoadedFrom(), FilePreferenceStore::Source::Empty);
    EXPECT_EQ(DamagedCopies(dir).size(), 2u);
    EXPECT_TRUE(log.AnyErrorContaining("no usable save left"));
    EXPECT_EQ(G::PlayerLexorraLevel(), "1");
}

// A save the process cannot read is not damage: nothing is moved, and nothing is written over it.
TEST_F(SaveSalvage, AnUnreadableSaveIsNeitherMovedNorOverwritten) {
    struct Case {
        const char* what;
        bool asFolder;  // a folder where the file should be: unreadable even for root
    } cases[] = {{"a folder in its place", true}, {"no read permission", false}};
    for (const Case& c : cases) {
        TempDir d;
        path = d / "preferences.json";
        const std::string good = SaveWith(Protected("Safe_Bulb_Counter", 500));
        if (c.asFolder) {
            fs::create_directory(path);
        } else {
            if (::geteuid() == 0) continue;  // root reads a file of mode 000 anyway
            WriteFile(path, good);
            ::chmod(path.c_str(), 0);
        }
        LogCapture log;
        FilePreferenceStore& store = Open();
        EXPECT_EQ(store.LoadedFrom(), FilePreferenceStore::Source::Unreadable) << c.what;
        EXPECT_NE(store.ReadProblem().find(path), std::string::npos) << c.what << ": says where";
        EXPECT_TRUE(DamagedCopies(d).empty()) << c.what << ": not treated as damage";
        G::SetBulbCounter("10");
        EXPECT_FALSE(store.Save()) << c.what;
        EXPECT_EQ(store.SaveProblem(), store.ReadProblem()) << c.what;
        EXPECT_FALSE(fs::exists(path + ".tmp")) << c.what;
        if (!c.asFolder) {
            ::chmod(path.c_str(), 0600);
            EXPECT_EQ(ReadAll(path), good) << c.what << ": the player's file is untouched";
        }
    }
}

// Pointers below 1 read as 1 and a highest below 1 reads as its current: no level 0 board, and
// a clear still pays. An entry that does not decode is settled and rewritten once.
TEST_F(SaveSalvage, PointersAreKeptInRangeAndUndecodableEntriesAreRewrittenOnce) {
    MemoryPreferenceStore tampered;
    SafeInt t(9);
    t.TamperForTest(0x55);
    PreferenceStoreExtensions::SetToStore(t, "Player_Dingbats_Level", tampered);
    const auto& [tk, tv] = *tampered.AllEntries().begin();
    WriteFile(path, SaveWith(Protected("Player_Level_New", 16) + "," + Protected("Player_Current_Level_New", 0) + "," +
                             Protected("Player_Word_Petals_Current_Level", -5) + "," +
                             Protected("Player_Animal_Level", 4) + "," +
                             Protected("Player_Current_Animal_Level", 0) + ",\"" + tk + "\":\"" +
                             std::get<std::string>(tv) + "\"," + "\"" +
                             PreferenceStoreExtensions::EncodedKey("Safe_Bulb_Counter") + "\":\"garbage\""));
    {
        LogCapture log;
        Open();
        EXPECT_EQ(G::PlayerCurrentLexorraLevel(), "16");
        EXPECT_EQ(G::PlayerLexorraLevel(), "16") << "highest 0 reads as the current level";
        EXPECT_EQ(G::PlayerCurrentAndHighestLevelsInCurrentGameMode(), std::make_pair(16, 16));
        EXPECT_EQ(G::PlayerCurrentWordPetalsLevel(), "1");
        EXPECT_EQ(G::PlayerCurrentAnimalChallengeLevel(), "1");
        EXPECT_EQ(G::PlayerAnimalChallengeLevel(), "4");
        EXPECT_EQ(G::PlayerDingbatsLevel(), "1") << "a tampered entry settles on level 1";
        EXPECT_EQ(G::BulbCounter(), "0") << "an entry that does not decode settles on 0 bulbs";
        EXPECT_TRUE(log.AnyErrorContaining("Player_Dingbats_Level is unusable"));
        EXPECT_TRUE(log.AnyErrorContaining("Safe_Bulb_Counter is unusable"));
    }
    LogCapture again;
    Open();
    EXPECT_EQ(G::PlayerDingbatsLevel(), "1");
    EXPECT_EQ(G::BulbCounter(), "0");
    EXPECT_FALSE(again.AnyErrorContaining("unusable")) << "rewritten once, logged once";
}

// One unusable entry in a readable save takes the last good copy's value, when that copy holds
// a good one; else the default. Both paths are logged.
TEST_F(SaveSalvage, OneBadEntryTakesItsValueFromTheLastGoodCopy) {
    const std::string bulbs = Protected("Safe_Bulb_Counter", 777);
    std::string flipped = bulbs;
    const size_t at = flipped.find("\":\"") + 12;  // inside the encoded value
    flipped[at] = flipped[at] == 'A' ? 'B' : 'A';
    MemoryPreferenceStore tamperedStore;
    SafeInt tampered(900);
    tampered.TamperForTest(0x55);
    PreferenceStoreExtensions::SetToStore(tampered, "Safe_Bulb_Counter", tamperedStore);
    const auto& [tk, tv] = *tamperedStore.AllEntries().begin();
    const std::string tamperedBulbs = "\"" + tk + "\":\"" + std::get<std::string>(tv) + "\"";
    struct Case {
        const char* what;
        std::string backup;  // entries of preferences.json.bak; empty: no backup
        const char* bulbsRead;
        const char* nameRead;
        const char* logged;
    } cases[] = {
        {"the backup holds both", bulbs + R"(,"username":"Ada")", "777", "Ada", "taken"},
        {"no backup", "", "0", "", "stored 0 instead"},
        {"the backup's entries are bad too", tamperedBulbs + R"(,"username":true)", "0", "", "stored 0 instead"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(path + ".bak");
        for (auto& copy : DamagedCopies(dir)) fs::remove(copy);
        WriteFile(path, SaveWith(flipped + R"(,"username":12.5,"sounds":0)"));
        if (!c.backup.empty()) WriteFile(path + ".bak", SaveWith(c.backup));
        LogCapture log;
        Open();
        EXPECT_EQ(G::BulbCounter(), c.bulbsRead);
        EXPECT_EQ(G::Username(), c.nameRead);
        EXPECT_EQ(G::SoundOnOff(), 0) << "the good entries of the main file stand";
        EXPECT_TRUE(log.AnyErrorContaining("Safe_Bulb_Counter is unusable"));
        EXPECT_TRUE(log.AnyErrorContaining(c.logged));
        if (!c.backup.empty() && std::string(c.nameRead) == "Ada")
            EXPECT_TRUE(log.AnyErrorContaining("entry username taken from the last good copy"));
    }
    // What was taken is written back: the next start reads it from the main file, quietly.
    WriteFile(path, SaveWith(flipped + R"(,"username":12.5)"));
    WriteFile(path + ".bak", SaveWith(bulbs + R"(,"username":"Ada")"));
    Open();
    EXPECT_EQ(G::BulbCounter(), "777");
    G::SetSoundOnOff(1);  // any write saves the whole store
    LogCapture again;
    Open();
    EXPECT_EQ(G::BulbCounter(), "777");
    EXPECT_EQ(G::Username(), "Ada");
    EXPECT_FALSE(again.AnyErrorContaining("unusable"));
    EXPECT_FALSE(again.AnyErrorContaining("taken from"));
}
