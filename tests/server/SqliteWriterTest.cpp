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

// Submitted writes: nobody waits, yet each is answered once, after its own commit, with its own
// failure, and the writer answers every write it took before it is gone.
TEST_F(SqliteWriterTest, SubmittedWritesAreAnsweredOnceAfterTheirCommitAndFailAlone) {
    constexpr int kThreads = 8, kEach = 200;
    struct Write final : SqliteWriter::Task {
        Write(std::string key, bool failing, SqliteConnection& reader, std::vector<int>& outcome, int slot)
            : key(std::move(key)), failing(failing), reader(reader), outcome(outcome), slot(slot) {}
        void Run(DbConnection& db) override {
            db.Query("INSERT INTO t VALUES (?)", {key});
            if (failing) db.Query("INSERT INTO t VALUES ('taken')");
        }
        // Answers come on one thread: the reader is its own.
        void Done(std::exception_ptr error) noexcept override {
            int& o = outcome[slot];
            if (o != -1) o = 4;  // answered twice
            else if (error) o = failing ? 0 : 3;
            else o = reader.Query("SELECT 1 FROM t WHERE k = ?", {key}).empty() ? 2 : 1;
        }
        std::string key;
        bool failing;
        SqliteConnection& reader;
        std::vector<int>& outcome;
        int slot;
    };
    SqliteConnection reader(path);
    std::vector<int> outcome(kThreads * kEach, -1);  // 1 committed and seen, 0 refused, 2 answered unseen
    {
        SqliteWriter writer(path);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    const int slot = t * kEach + i;
                    writer.Submit(std::make_unique<Write>("s" + std::to_string(slot), slot % 5 == 0, reader, outcome, slot));
                }
            });
        for (auto& t : threads) t.join();
    }  // closing answers what is still queued
    for (int slot = 0; slot < kThreads * kEach; ++slot) EXPECT_EQ(outcome[slot], slot % 5 == 0 ? 0 : 1) << slot;
    EXPECT_EQ(reader.Query("SELECT COUNT(*) FROM t WHERE k LIKE 's%'")[0].Int(0), kThreads * kEach * 4 / 5);
}

}  // namespace

// Writers that never pause still let the log start over, so the -wal file stays bounded: without
// the writer's brief holds the log would only ever grow (these writes make some 12 000 frames).
TEST(SqliteWriterLogTest, TheLogStartsOverUnderWritesThatNeverPause) {
    const std::string path = (std::filesystem::temp_directory_path() /
                              ("lexorra-writer-log-" + std::to_string(getpid()) + ".db"))
                                 .string();
    auto clean = [&] {
        for (const char* suffix : {"", "-wal", "-shm"}) std::filesystem::remove(path + suffix);
    };
    clean();
    constexpr int kRows = 20000, kThreads = 8, kWritesEach = 1500;
    SqliteConnection(path).ExecScript(
        "CREATE TABLE t (id INTEGER PRIMARY KEY, n INTEGER NOT NULL, pad TEXT NOT NULL);"
        "WITH RECURSIVE r(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM r WHERE i < 20000) "
        "INSERT INTO t SELECT i, 0, printf('%.200c', 'x') FROM r");
    SqliteWriter::Limits limits;
    limits.checkpointFrames = 64;
    limits.restartFrames = 256;
    limits.finalGapFrames = 64;
    limits.forceRestartFrames = 1024;
    {
        SqliteWriter writer(path, limits);
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                std::uint32_t x = 2654435761u * (t + 1);
                for (int i = 0; i < kWritesEach; ++i) {
                    x = x * 1664525u + 1013904223u;  // rows spread over the table: a page each
                    const std::int64_t row = 1 + (x >> 8) % kRows;
                    writer.Run([&](DbConnection& db) { db.Query("UPDATE t SET n = n + 1 WHERE id = ?", {row}); });
                }
            });
        for (auto& t : threads) t.join();
        // The file keeps its longest length; a frame is a 4 KB page and its 24-byte header.
        const auto walBytes = std::filesystem::file_size(path + "-wal");
        EXPECT_LE(walBytes, (limits.forceRestartFrames + 256) * std::uintmax_t{4096 + 24} + 32);
    }
    EXPECT_EQ(SqliteConnection(path).Query("SELECT SUM(n) FROM t")[0].Int(0), kThreads * kWritesEach);
    clean();
}
