/*
 * Runs the save tool as a separate process on a temporary folder and checks that it and the game's
 * GlobalData agree on the same preferences. Some tests change the save with the tool and then open
 * the game's store on it; others write through the game, save, drop the store and ask the tool for
 * JSON. Exit codes carry the outcome: 0 for success, 1 when the entry, folder or save cannot be
 * used, 2 when the request itself is refused. The tests are built only when LEXORRA_SAVE_BIN gives
 * the tool's path.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "StateTestSupport.h"
#include "platform/FilePreferenceStore.h"
#include "platform/SaveFolderLock.h"
#include "state/PreferenceStoreExtensions.h"

using namespace lx;
using lx::test::TempDir;
using nlohmann::json;
using G = GlobalData;

#ifdef LEXORRA_SAVE_BIN
namespace {
// rc is the tool's exit code, or -1 if it ended in another way, for example by a signal.
struct Run {
    int rc;
    std::string out;
};
// With withErrors the tool's error lines come after its output.
Run Tool(const TempDir& dir, const std::string& args, bool withErrors = false) {
    // The folder is quoted so that blanks in its path survive the shell. args is left bare on
    // purpose: the shell splits it into separate arguments.
    std::string cmd = std::string(LEXORRA_SAVE_BIN) + " --data-dir '" + dir.path + "' " + args +
                      (withErrors ? " 2>&1" : " 2>/dev/null");
    // popen captures standard output alone, so error lines arrive only through the 2>&1 above.
    // Without it they are dropped and the output stays parseable as JSON.
    FILE* p = ::popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    // pclose waits for the tool to end, so the next step of a test sees its finished work. It
    // returns a wait status, which has to be decoded to get the exit code.
    int status = ::pclose(p);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}
json ToolJson(const TempDir& dir, const std::string& args) {
    Run r = Tool(dir, args);
    EXPECT_EQ(r.rc, 0) << args;
    // With exceptions turned off, output that is not JSON gives a discarded value here instead of
    // a throw.
    return json::parse(r.out, nullptr, false);
}

// The game's view of the data folder, as on a fresh start.
class SaveTool : public ::testing::Test {
protected:
    // The runtime state is reset last, once the new store is in place, so that values held in
    // memory do not hide what the file says.
    void OpenGame() {
        PreferenceStore::SetInstance(std::make_unique<FilePreferenceStore>(dir / FilePreferenceStore::DefaultFileName));
        Config::LoadFromJson(json::object());
        Log::SetQuiet(true);
        G::ResetRuntime();
    }
    void TearDown() override {
        // The store works on a file inside dir, and dir is destroyed with the fixture after
        // TearDown, so the store goes first.
        PreferenceStore::SetInstance(nullptr);
        G::ResetRuntime();
    }
    TempDir dir;
};
}  // namespace

TEST_F(SaveTool, WhatTheToolWritesTheGameReads) {
    // Numbers written with --int come back as text from these getters: 37 is read as "37".
    EXPECT_EQ(Tool(dir, "set Player_Current_Level_New 37 --int --protected").rc, 0);
    EXPECT_EQ(Tool(dir, "set Safe_Bulb_Counter 500 --int --protected").rc, 0);
    EXPECT_EQ(Tool(dir, "set player_level 3").rc, 0);  // a legacy plain entry
    EXPECT_EQ(Tool(dir, "set sounds 0 --int").rc, 0);
    EXPECT_EQ(Tool(dir, "set username Ada").rc, 0);
    OpenGame();
    EXPECT_EQ(G::PlayerLexorraLevel(), "37");
    EXPECT_EQ(G::BulbCounter(), "500");
    EXPECT_EQ(G::PlayerCurrentLexorraLevel(), "3") << "migrated from the legacy key";
    EXPECT_EQ(G::SoundOnOff(), 0);
    EXPECT_EQ(G::Username(), "Ada");
}

TEST_F(SaveTool, WhatTheGameWritesTheToolShows) {
    OpenGame();
    G::SetBulbCounter("120");
    G::SetPlayerDingbatsLevel("9");
    G::SetDailyRewardCount(4);
    // The values must be on disk and the store gone before the tool, another process, reads the
    // folder.
    G::Prefs().Save();
    PreferenceStore::SetInstance(nullptr);

    json dump = ToolJson(dir, "dump");
    // Protected entries are dumped under their readable names with decoded values. Comparing whole
    // objects also shows that nothing else was saved.
    EXPECT_EQ(dump["protected"], (json{{"Safe_Bulb_Counter", 120}, {"Player_Dingbats_Level", 9}}));
    EXPECT_EQ(dump["plain"], (json{{"daily_reward_count", 4}}));

    json raw = ToolJson(dir, "dump --raw");
    EXPECT_FALSE(raw.contains("protected"));
    const std::string bulbKey = PreferenceStoreExtensions::EncodedKey("Safe_Bulb_Counter");
    ASSERT_TRUE(raw["plain"].contains(bulbKey));
    // Raw output has no separate protected part: the two protected entries sit under encoded keys
    // beside daily_reward_count, which makes three.
    EXPECT_EQ(raw["plain"].size(), 3u);
    EXPECT_EQ(SerializationExtensions::Deserialize<SafeInt>(raw["plain"][bulbKey].get<std::string>()).Value(), 120);

    EXPECT_EQ(ToolJson(dir, "get Safe_Bulb_Counter"), 120);
    EXPECT_EQ(ToolJson(dir, "get daily_reward_count"), 4);
    EXPECT_EQ(Tool(dir, "delete Safe_Bulb_Counter").rc, 0);
    EXPECT_EQ(Tool(dir, "get Safe_Bulb_Counter").rc, 1);
}

TEST_F(SaveTool, RejectsBadRequestsWithoutTouchingTheSave) {
    EXPECT_EQ(Tool(dir, "set sounds 0 --int").rc, 0);
    // A key that is not there gives 1, a malformed request gives 2. 99999999999 is malformed for
    // --int because it is above 2147483647, the largest 32-bit integer.
    struct Case {
        const char* args;
        int rc;
    } cases[] = {
        {"get missing_key", 1}, {"delete missing_key", 1}, {"set sounds loud --int", 2}, {"set sounds 99999999999 --int", 2},
        {"set sounds", 2},      {"frobnicate", 2},         {"dump extra", 2},            {"--bogus dump", 2},
        {"", 2},
    };
    for (auto& c : cases) EXPECT_EQ(Tool(dir, c.args).rc, c.rc) << c.args;
    // One comparison covers both kinds of damage: sounds keeps its 0, and no failed set left an
    // entry behind.
    EXPECT_EQ(ToolJson(dir, "dump")["plain"], (json{{"sounds", 0}}));
    EXPECT_EQ(Tool(dir, "set note hello --protected").rc, 0);
    EXPECT_EQ(ToolJson(dir, "get note"), "hello") << "a protected text reads back as text";
}

// While a game holds the folder, changes would be written over by its next save: refused.
TEST_F(SaveTool, ChangesWaitUntilTheGameIsClosed) {
    EXPECT_EQ(Tool(dir, "set sounds 0 --int").rc, 0);
    // The test plays the running game by locking the same file. O_CLOEXEC keeps the tool's process
    // from inheriting the descriptor; an inherited copy would share the lock and could hold it
    // past the close below.
    int game = ::open((dir / SaveFolderLock::FileName).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // LOCK_NB makes a lock that is already taken fail at once instead of hanging the test.
    ASSERT_EQ(::flock(game, LOCK_EX | LOCK_NB), 0);
    for (const char* change : {"set sounds 1 --int", "delete sounds"}) {
        auto r = Tool(dir, change, true);
        EXPECT_EQ(r.rc, 1) << change;
        EXPECT_NE(r.out.find("already running"), std::string::npos) << r.out;
    }
    EXPECT_EQ(ToolJson(dir, "get sounds"), 0) << "reading is fine while the game runs";
    ::close(game);
    EXPECT_EQ(Tool(dir, "set sounds 1 --int").rc, 0);
}

// A protected key's name set without --protected would add a plain twin the game never reads.
TEST_F(SaveTool, RefusesAPlainEntryUnderAProtectedName) {
    ASSERT_EQ(Tool(dir, "set my_note hi --protected").rc, 0);
    // The first two names are refused although the save has no entry for them yet; my_note is
    // refused after the protected entry written just above.
    for (const char* args : {"set Safe_Bulb_Counter 900 --int", "set Player_Current_Level_New 5", "set my_note plain"}) {
        auto r = Tool(dir, args, true);
        EXPECT_EQ(r.rc, 2) << args;
        EXPECT_NE(r.out.find("is a protected entry; set it with --protected"), std::string::npos) << r.out;
    }
    json saved = ToolJson(dir, "dump");
    EXPECT_EQ(saved["plain"], json::object()) << "no plain twin was added";
    EXPECT_EQ(saved["protected"], (json{{"my_note", "hi"}}));
    EXPECT_EQ(Tool(dir, "set Safe_Bulb_Counter 900 --int --protected").rc, 0);
    EXPECT_EQ(ToolJson(dir, "get Safe_Bulb_Counter"), 900);
}

// Only set may start a save in a folder that is not there yet.
TEST_F(SaveTool, AMissingDataFolderIsAnErrorExceptForSet) {
    namespace fs = std::filesystem;
    TempDir parent;
    // A second name for the same object: changing its path points Tool at a folder that does not
    // exist yet, inside the real temporary one.
    TempDir& missing = parent;
    const std::string real = parent.path;
    missing.path = real + "/not-yet";
    for (const char* args : {"dump", "get sounds", "delete sounds"}) {
        auto r = Tool(missing, args, true);
        EXPECT_EQ(r.rc, 1) << args;
        EXPECT_NE(r.out.find("no folder " + missing.path), std::string::npos) << r.out;
        // Checked after every command, so a folder created by one of them is reported with its
        // name.
        EXPECT_FALSE(fs::exists(missing.path)) << args << " created the folder";
    }
    EXPECT_EQ(Tool(missing, "set sounds 0 --int").rc, 0);
    EXPECT_EQ(ToolJson(missing, "get sounds"), 0);
    missing.path = real;  // the TempDir removes its own folder, the new one inside it
}

// Reading never changes the folder: a damaged main file stays where it is, the tool says it
// showed the backup, and with nothing readable it fails instead of printing an empty save.
TEST_F(SaveTool, DumpReadsOnlyAndSaysWhatItRead) {
    namespace fs = std::filesystem;
    const std::string main = dir / "preferences.json";
    ASSERT_EQ(Tool(dir, "set sounds 0 --int").rc, 0);
    ASSERT_EQ(Tool(dir, "set sounds 1 --int").rc, 0);  // the backup now holds sounds 0
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the tool starts.
    std::ofstream(main) << "{damaged";
    // A leftover of an interrupted write, which must be neither read nor cleared away.
    std::ofstream(main + ".tmp") << "half";
    auto listing = [&] {
        std::vector<std::string> names;
        for (auto& e : fs::directory_iterator(dir.path)) names.push_back(e.path().filename().string());
        // Directory iteration has no fixed order, so the names are sorted before lists are
        // compared.
        std::sort(names.begin(), names.end());
        return names;
    };
    // Names are compared, not contents. The backup is already among them from the second set, so
    // overwriting it below does not change the list.
    const auto before = listing();
    auto r = Tool(dir, "dump", true);
    EXPECT_EQ(r.rc, 0);
    EXPECT_NE(r.out.find("showing the backup"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"sounds\": 0"), std::string::npos) << r.out;
    EXPECT_EQ(Tool(dir, "get sounds").out, "0\n");
    std::ofstream(main + ".bak") << "also damaged";
    r = Tool(dir, "dump", true);
    EXPECT_EQ(r.rc, 1) << r.out;
    EXPECT_NE(r.out.find("neither"), std::string::npos) << r.out;
    EXPECT_EQ(Tool(dir, "get sounds").rc, 1);
    EXPECT_EQ(listing(), before) << "nothing moved, nothing removed";

    TempDir empty;
    // The TempDir's folder is removed at once, leaving a path where nothing exists.
    fs::remove_all(empty.path);
    EXPECT_EQ(Tool(empty, "dump").rc, 1) << "no save at all";
    EXPECT_FALSE(fs::exists(empty.path)) << "reading does not create the folder";
}

TEST(SaveToolCommandLine, AnEmptyDataFolderIsRefused) {
    // Both spellings of an empty value are tried. set is included because it is the command that
    // may create a folder, and here it must not.
    for (const char* args : {"--data-dir '' dump", "--data-dir= dump", "--data-dir '' set sounds 0 --int"}) {
        std::string cmd = std::string(LEXORRA_SAVE_BIN) + " " + args + " >/dev/null 2>&1";
        int status = std::system(cmd.c_str());
        EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 2) << args;
    }
}
#endif
