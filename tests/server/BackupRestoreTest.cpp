// A backup taken while the server writes: restored, it holds every write acknowledged before the
// backup began, and the writes go on while it runs.
#include "ServerProcess.h"
#include "ToolProcess.h"
#include "storage/SqliteConnection.h"
#include "storage/Storage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <iostream>
#include <filesystem>
#include <mutex>
#include <thread>

using namespace lx::server;
using namespace lx::server::test;
namespace fs = std::filesystem;

namespace {

// The servers and the clients here must use the same key, or the sign-ins would be refused.
constexpr const char* kKey = "backupkey1";
using Clock = std::chrono::steady_clock;

class BackupRestore : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side out of each other's folders.
        root = (fs::temp_directory_path() / ("lexorra-backup-" + std::to_string(getpid()))).string();
        // Clears what a run that ended before TearDown may have left under the same process id.
        fs::remove_all(root);
        fs::create_directories(root + "/live");
    }
    void TearDown() override { fs::remove_all(root); }
    ToolResult Tool(const std::vector<std::string>& args) { return RunTool(args, root + "/tool.log"); }
    std::string root;
};

// Enough players that copying the file takes a while beside the writes.
void SeedPlayers(const std::string& db, int players) {
    // Creates the tables; this temporary Storage is gone by the end of the statement, before the
    // plain connection below opens the file.
    Storage(db, 1).Migrate();
    SqliteConnection c(db);
    // The recursive query counts from 1 up to `players`, so 10 gives seed-1 to seed-10; it yields
    // at least one row even for 0. The second insert selects from users, giving each of them one
    // record with a score from 0 to 999. A single transaction spares a commit per statement.
    c.ExecScript("BEGIN; WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                 std::to_string(players) +
                 ") INSERT INTO users (id, custom_id, username, username_lower, create_time, update_time) "
                 "SELECT 'seed-' || i, 'seed-device-' || i, NULL, NULL, 0, 0 FROM n; "
                 "INSERT INTO leaderboard_records (leaderboard, owner_id, score, subscore, reach_key, create_time, "
                 "update_time) SELECT 'global', id, abs(random()) % 1000, 0, -1, 0, 0 FROM users; COMMIT;");
}

TEST_F(BackupRestore, BackupUnderWritesHoldsEveryEarlierAcknowledgedWrite) {
    SeedPlayers(root + "/live/lexorra.db", 100000);
    // The rate limits are set to 0 because the writers post without a pause, and a refused write
    // would count as a failure.
    ServerProcess server(root + "/live", {"--server-key", kKey, "--rate-limit", "0", "--auth-rate-limit", "0"});
    ASSERT_GT(server.port, 0) << server.Log();

    constexpr int kWriters = 8;
    // A score the server answered with 200, and the client's time just after that answer arrived.
    struct Ack {
        std::int64_t score;
        Clock::time_point at;
    };
    // Sized before the threads start: each writer touches only its own slot, so no lock is needed,
    // and the main thread reads the slots after the join.
    std::vector<std::string> ids(kWriters);
    std::vector<std::vector<Ack>> acks(kWriters);
    std::atomic<bool> stop{false};
    std::atomic<int> failures{0}, started{0};
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w) {
        // `w` is captured by value, as the loop goes on changing it while the threads run.
        writers.emplace_back([&, w] {
            ApiClient api(server.port, kKey);
            const std::string token = api.SignIn("backup-writer-" + std::to_string(w));
            ids[w] = api.Get("/v1/account", token).body["user"].value("id", "");
            // Each write a new best, so the best stored is the last write that landed.
            for (std::int64_t score = 1; !stop.load(); ++score) {
                Reply r = api.WriteScore(token, score);
                if (r.status != 200) ++failures;
                else acks[w].push_back({score, Clock::now()});
                // Counted even when the first write failed, so that the wait below ends; the
                // failure count reports it later.
                if (score == 1) ++started;
            }
        });
    }
    // Waits at most 1000 times 10 ms, about 10 seconds. A writer that is still not ready then
    // fails the checks on its id or its earlier writes.
    for (int i = 0; i < 1000 && started.load() < kWriters; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // Gives the writers time to collect more acknowledgements before the backup begins.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Taken before the tool starts, so a write acknowledged earlier than this was complete before
    // the copying could begin.
    const auto began = Clock::now();
    ToolResult backup = Tool({"backup", "--data-dir", root + "/live", "--to", root + "/copy.db"});
    const auto ended = Clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    stop = true;
    for (auto& t : writers) t.join();
    // Checked only after the join: a failed ASSERT returns from the test, and destroying a thread
    // that is still joinable would end the process.
    ASSERT_EQ(backup.status, 0) << backup.output;
    EXPECT_EQ(failures.load(), 0);

    size_t during = 0;
    std::vector<std::int64_t> ackedBefore(kWriters, 0);
    for (int w = 0; w < kWriters; ++w) {
        ASSERT_FALSE(ids[w].empty());
        // The acknowledgements are in time order, so the last one before the backup stays. With 1,
        // 2 and 3 answered before it and 4 while it ran, ackedBefore is 3 and `during` grows by
        // one.
        for (const Ack& a : acks[w]) {
            if (a.at < began) ackedBefore[w] = a.score;
            else if (a.at < ended) ++during;
        }
        // With 0 here the comparison with the restored score would pass without proving anything.
        ASSERT_GT(ackedBefore[w], 0) << "writer " << w << " wrote nothing before the backup";
    }
    // Had every write waited for the backup to finish, the copy would say nothing about a backup
    // under load.
    EXPECT_GT(during, 0u) << "no write was answered while the backup ran";
    std::cout << backup.output << during << " writes answered while it ran\n";

    // Restored into an empty data folder, the copy has every write acknowledged before it began.
    ToolResult restore = Tool({"restore", "--from", root + "/copy.db", "--data-dir", root + "/restored"});
    ASSERT_EQ(restore.status, 0) << restore.output;
    {
        // The block closes this connection before a server opens the same file.
        SqliteConnection db(root + "/restored/lexorra.db");
        for (int w = 0; w < kWriters; ++w) {
            auto rows = db.Query("SELECT score FROM leaderboard_records WHERE leaderboard = 'global' AND owner_id = ?",
                                 {ids[w]});
            ASSERT_EQ(rows.size(), 1u) << "writer " << w;
            // At least, not equal: writes that landed while the backup ran may be in the copy too.
            // After 40 acknowledged writes a restored 43 is fine, but 39 means one was lost.
            EXPECT_GE(rows[0].Int(0), ackedBefore[w]) << "writer " << w << " lost an acknowledged write";
        }
        // 100000 seeded players and 8 writers make 100008; the writers signed in before the backup
        // began, so their accounts must be in it.
        EXPECT_EQ(db.Query("SELECT COUNT(*) FROM users")[0].Int(0), 100000 + kWriters);
        // The rank counts came along with the records they count.
        EXPECT_EQ(db.Query("SELECT SUM(players) FROM leaderboard_score_counts")[0].Int(0), 100000 + kWriters);
    }
    // A server starts on the restored folder and serves the restored records.
    ServerProcess restored(root + "/restored", {"--server-key", kKey});
    ASSERT_GT(restored.port, 0) << restored.Log();
    ApiClient api(restored.port, kKey);
    // Signing in with the first writer's device id must lead back to its restored account. With a
    // limit of 1 the list holds just that owner's record.
    Reply own = api.Get("/v1/leaderboard/global/around?limit=1", api.SignIn("backup-writer-0"));
    ASSERT_EQ(own.status, 200) << own.raw;
    EXPECT_GE(own.body["records"][0]["score"].get<std::int64_t>(), ackedBefore[0]);
}

// Each refusal must exit with status 1 and name its cause in the output.
TEST_F(BackupRestore, RefusesWhatWouldOverwriteOrCannotWork) {
    SeedPlayers(root + "/live/lexorra.db", 10);
    // This copy has to succeed, as the cases below use it both as a target that already exists and
    // as a valid source.
    ASSERT_EQ(Tool({"backup", "--data-dir", root + "/live", "--to", root + "/copy.db"}).status, 0);
    fs::create_directories(root + "/garbage");
    std::ofstream(root + "/garbage/not-a-db") << "hello, not a database at all, but long enough to be read";
    // Each case spoils one thing only, so the text looked for in the output shows that the refusal
    // came for that reason.
    const struct {
        const char* what;
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {"a backup over a file", {"backup", "--data-dir", root + "/live", "--to", root + "/copy.db"}, "exists"},
        {"a backup without a target", {"backup", "--data-dir", root + "/live"}, "--to"},
        {"a backup of no database", {"backup", "--data-dir", root + "/none", "--to", root + "/x.db"}, "no database"},
        {"a backup of PostgreSQL", {"backup", "--database", "postgresql://u@127.0.0.1:1/db", "--to", root + "/x.db"},
         "pg_dump"},
        {"a restore over a database", {"restore", "--from", root + "/copy.db", "--data-dir", root + "/live"}, "exists"},
        {"a restore of something else", {"restore", "--from", root + "/garbage/not-a-db", "--data-dir", root + "/new"},
         "not a lexorra-server database"},
    };
    for (const auto& c : cases) {
        ToolResult r = Tool(c.args);
        EXPECT_EQ(r.status, 1) << c.what << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << c.what << ": " << r.output;
    }
    // A refused command must not leave a database behind, since a later restore or backup to that
    // path would then be refused as well.
    EXPECT_FALSE(fs::exists(root + "/new/lexorra.db"));
    EXPECT_FALSE(fs::exists(root + "/x.db"));
}

}  // namespace
