/*
 * Tests a preference store that keeps typed entries in a JSON file with a backup beside it.
 * Loading happens in the constructor, so the tests save, reopen the same path with a new object
 * and ask where its state came from. They cover the normal round trip, damaged files, a save that
 * cannot be written, and a process killed while saving. Together they pin the order of recovery:
 * main file, then backup, then empty, with a leftover temporary file ignored.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "StateTestSupport.h"
#include "platform/FilePreferenceStore.h"

using namespace lx;
using lx::test::LogCapture;
using lx::test::TempDir;
namespace fs = std::filesystem;

namespace {
// The temporary stream closes at the end of the statement, so the text is on disk when the
// function returns.
void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
// Gives the permission bits alone, or -1 when the file cannot be examined, which matches no
// expected mode.
int ModeOf(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return int(st.st_mode & 0777);
}
std::vector<std::string> DamagedCopies(const TempDir& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir.path))
        if (e.path().filename().string().find(".damaged-") != std::string::npos) out.push_back(e.path().string());
    return out;
}
}  // namespace

TEST(FilePreferenceStore, KeepsTypesAcrossReopenWithOwnerOnlyFiles) {
    TempDir dir;
    const std::string path = dir / "preferences.json";
    {
        FilePreferenceStore store(path);
        EXPECT_EQ(store.LoadedFrom(), FilePreferenceStore::Source::Empty);
        store.SetInt("sounds", 0);
        store.SetInt("min", INT32_MIN);
        store.SetString("username", "Ada \"the\" \xC3\xA9");
        store.SetString("numeric_text", "12");
        ASSERT_TRUE(store.Save());
        // The second save gives main file and backup different contents: 1 in the main file, 0 in
        // the backup.
        store.SetInt("sounds", 1);
        ASSERT_TRUE(store.Save());
    }
    FilePreferenceStore store(path);
    EXPECT_EQ(store.LoadedFrom(), FilePreferenceStore::Source::Main);
    EXPECT_EQ(store.GetInt("sounds", 9), 1);
    EXPECT_EQ(store.GetInt("min"), INT32_MIN);
    EXPECT_EQ(store.GetString("username"), "Ada \"the\" \xC3\xA9");
    EXPECT_EQ(store.GetInt("numeric_text", -5), 12) << "a number kept as text reads as the number";
    EXPECT_EQ(store.GetString("sounds", "d"), "d") << "an integer entry is not a text";
    EXPECT_EQ(ModeOf(path), 0600);
    EXPECT_EQ(ModeOf(store.BackupPath()), 0600);
    // The backup has the same format as the main file, so it can be opened as a store of its own.
    FilePreferenceStore previous(store.BackupPath());
    EXPECT_EQ(previous.GetInt("sounds", 9), 0) << "the backup is the state before the last save";
    store.DeleteAll();
    ASSERT_TRUE(store.Save());
    // A store saved while empty is a valid state; loading it must not bring the old entries back
    // from the backup.
    EXPECT_TRUE(FilePreferenceStore(path).Keys().empty());
}

TEST(FilePreferenceStore, FileNotInTheFormatIsMovedAsideAndLastGoodCopyUsed) {
    const std::string damage[] = {
        "",                                                                           // empty file
        "{\"format\":\"lexorra-preferences\",\"version\":1,\"entries\":{\"a\":",       // cut off
        "\x00\x01garbage",                                                            // not text
        "[1,2,3]",                                                                    // not an object
        "{\"format\":\"lexorra-preferences\",\"version\":1,\"entries\":[1]}",          // entries not an object
        "{\"format\":\"other\",\"version\":1,\"entries\":{}}",                       // another format
        "{\"format\":\"lexorra-preferences\",\"version\":2,\"entries\":{}}",          // unknown version
    };
    for (const std::string& bad : damage) {
        TempDir dir;
        const std::string path = dir / "preferences.json";
        {
            // Two saves leave generation 2 in the main file and 1 in the backup. Reading 1 later
            // therefore proves that the backup was used.
            FilePreferenceStore store(path);
            store.SetInt("gen", 1);
            store.Save();
            store.SetInt("gen", 2);
            store.Save();
        }
        WriteFile(path, bad);
        // Has to exist before the store is built, because the damage is found and logged in the
        // constructor.
        LogCapture log;
        FilePreferenceStore store(path);
        EXPECT_EQ(store.LoadedFrom(), FilePreferenceStore::Source::Backup) << bad;
        EXPECT_EQ(store.GetInt("gen"), 1) << bad;
        EXPECT_TRUE(log.AnyErrorContaining("damaged")) << bad;
        auto aside = DamagedCopies(dir);
        ASSERT_EQ(aside.size(), 1u) << bad;
        std::ifstream in(aside[0], std::ios::binary);
        // The bytes must survive unchanged, not merely the file.
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), bad) << "kept for support";
        // The next save writes a good main file again.
        store.SetInt("gen", 3);
        ASSERT_TRUE(store.Save());
        EXPECT_EQ(FilePreferenceStore(path).GetInt("gen"), 3);
    }
}

TEST(FilePreferenceStore, BothCopiesDamagedGivesAnEmptyStoreNotACrash) {
    TempDir dir;
    const std::string path = dir / "preferences.json";
    WriteFile(path, "{oops");
    WriteFile(path + ".bak", "also bad");
    WriteFile(path + ".tmp", "half-written");
    LogCapture log;
    FilePreferenceStore store(path);
    EXPECT_EQ(store.LoadedFrom(), FilePreferenceStore::Source::Empty);
    EXPECT_TRUE(store.Keys().empty());
    // The damaged main file and the damaged backup are each moved aside; the temporary file is
    // removed instead.
    EXPECT_EQ(DamagedCopies(dir).size(), 2u);
    EXPECT_FALSE(fs::exists(path + ".tmp")) << "a stale temporary file is never the state";
}

TEST(FilePreferenceStore, FailedSaveReportsAndKeepsMemoryState) {
    TempDir dir;
    LogCapture log;
    // The parent folder does not exist and saving does not create it, which makes the write fail
    // without touching any permissions.
    FilePreferenceStore store(dir / "missing-folder/preferences.json");
    store.SetInt("a", 1);
    EXPECT_FALSE(store.Save());
    EXPECT_TRUE(log.AnyErrorContaining("cannot write"));
    EXPECT_EQ(store.GetInt("a"), 1);
}

// A child saves generation after generation (every entry holds the generation number) and
// reports each completed save through a pipe; it is killed at a random moment. Whatever the
// moment, the file must load as the last reported generation or the one being written.
TEST(FilePreferenceStore, KilledDuringSavesAlwaysLoadsOldOrNewState) {
    constexpr int kKeys = 200, kRuns = 60;
    // The fixed seed repeats the same delays, from 200 microseconds to 20 ms, but where the kill
    // lands in a save still depends on scheduling.
    std::mt19937 rng(12345);
    int sawNew = 0, midSave = 0;
    for (int run = 0; run < kRuns; ++run) {
        TempDir dir;
        const std::string path = dir / "preferences.json";
        {
            // Generation 0 is saved before the fork, so a good main file exists even if the child
            // dies before its first save.
            FilePreferenceStore initial(path);
            for (int k = 0; k < kKeys; ++k) initial.SetInt("k" + std::to_string(k), 0);
            ASSERT_TRUE(initial.Save());
        }
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            ::close(fds[0]);
            Log::SetQuiet(true);
            FilePreferenceStore store(path);
            for (int gen = 1;; ++gen) {
                for (int k = 0; k < kKeys; ++k) store.SetInt("k" + std::to_string(k), gen);
                // Adds 0 to 6000 bytes, so the file's length changes between generations and a
                // leftover tail or a cut-off end would break the load.
                store.SetString("padding", std::string(size_t(gen % 7) * 1000, 'p'));
                // _exit leaves without running the exit handlers and static destructors the child
                // inherited from the test process. Distinct codes tell a failed save from a failed
                // report.
                if (!store.Save()) ::_exit(3);
                // The report follows a completed save, so a kill between the two leaves the file
                // one generation ahead of the last number sent.
                if (::write(fds[1], &gen, sizeof gen) != sizeof gen) ::_exit(4);
            }
        }
        ::close(fds[1]);
        ::usleep(useconds_t(std::uniform_int_distribution<int>(200, 20000)(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        // The child's loop has no normal end, so any exit that was not by signal means a save or a
        // report failed.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended on its own: " << status;
        // The child is dead and the parent has closed its own write end, so reading drains the
        // pipe and then meets end of file instead of blocking. The last number read wins.
        int acked = 0, g = 0;
        while (::read(fds[0], &g, sizeof g) == sizeof g) acked = g;
        ::close(fds[0]);

        // Looked at before the store is opened, since loading removes a stale temporary file.
        midSave += fs::exists(path + ".tmp");
        LogCapture log;
        FilePreferenceStore loaded(path);
        // Falling back to the backup would count as a failure here: the main file has to be whole
        // at any moment.
        ASSERT_EQ(loaded.LoadedFrom(), FilePreferenceStore::Source::Main) << "run " << run;
        const int gen = loaded.GetInt("k0", -1);
        // With 5 as the last report, 5 and 6 are both right; 4 would be a lost save.
        EXPECT_TRUE(gen == acked || gen == acked + 1) << "run " << run << ": loaded " << gen << ", acked " << acked;
        // All keys must hold the same generation; a mix would mean that two saves ended up in one
        // file.
        for (int k = 0; k < kKeys; ++k) ASSERT_EQ(loaded.GetInt("k" + std::to_string(k), -1), gen) << "torn at k" << k;
        sawNew += gen > 0;
    }
    EXPECT_GT(sawNew, 0) << "the child never completed a save; the test proved nothing";
    // Recorded and not asserted, because how many kills land inside a save depends on timing.
    RecordProperty("runs_killed_mid_save", midSave);
    RecordProperty("runs_with_a_completed_save", sawNew);
}
