// The SQLite writer's group commit: many callers share one transaction, yet each is answered
// only after its own write is committed, and one caller's failure stays its own.
#include "storage/SqliteWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>

using namespace lx::server;

namespace {

class SqliteWriterTest : public ::testing::Test {
protected:
    void SetUp() override {
        path = (std::filesystem::temp_directory_path() /
                ("lexorra-writer-" + std::to_string(getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".db"))
                   .string();
        Clean();
        SqliteConnection(path).ExecScript("CREATE TABLE t (k TEXT PRIMARY KEY); INSERT INTO t VALUES ('taken')");
    }
    void TearDown() override { Clean(); }
    void Clean() {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    }
    std::string path;
};

TEST_F(SqliteWriterTest, ConcurrentCallersAreAnsweredAfterTheirCommitAndFailAlone) {
    SqliteWriter writer(path);
    constexpr int kThreads = 48;
    std::vector<std::thread> threads;
    std::vector<int> outcome(kThreads, -1);  // 1 committed and seen, 0 refused, 2 answered but not seen
    for (int i = 0; i < kThreads; ++i) {
        threads.emplace_back([&, i] {
            SqliteConnection reader(path);
            const std::string key = "k" + std::to_string(i);
            // Every third caller writes its key, then a key that exists: the whole write must go.
            const bool failing = i % 3 == 0;
            try {
                for (int round = 0; round < 20; ++round) {
                    const std::string k = key + "-" + std::to_string(round);
                    writer.Run([&](DbConnection& db) {
                        db.Query("INSERT INTO t VALUES (?)", {k});
                        if (failing) db.Query("INSERT INTO t VALUES ('taken')");
                    });
                    // Answered: another connection must see it already.
                    if (reader.Query("SELECT 1 FROM t WHERE k = ?", {k}).empty()) {
                        outcome[i] = 2;
                        return;
                    }
                }
                outcome[i] = 1;
            } catch (const DbError& e) {
                outcome[i] = e.kind == DbError::Kind::UniqueViolation ? 0 : 3;
            }
        });
    }
    for (auto& t : threads) t.join();
    SqliteConnection check(path);
    for (int i = 0; i < kThreads; ++i) {
        const bool failing = i % 3 == 0;
        EXPECT_EQ(outcome[i], failing ? 0 : 1) << "caller " << i;
        const auto rows = check.Query("SELECT COUNT(*) FROM t WHERE k LIKE ?", {"k" + std::to_string(i) + "-%"});
        EXPECT_EQ(rows[0].Int(0), failing ? 0 : 20) << "caller " << i;
    }
}

}  // namespace
