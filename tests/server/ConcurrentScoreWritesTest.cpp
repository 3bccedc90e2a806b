// Score writes arriving together share a transaction (SQLite) or a statement (PostgreSQL): each
// caller must still get its own correct answer, the best of each owner must be kept, and the
// per-score counts that ranks are summed from must stay exact.
#include "PgTestCluster.h"
#include "storage/PostgresConnection.h"
#include "storage/SqliteConnection.h"
#include "storage/Storage.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

using namespace lx::server;
using namespace lx::server::test;

namespace {

class ConcurrentScoreWrites : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() / ("lexorra-concurrent-" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        url = dir + "/lexorra.db";
        if (GetParam() == "postgres") {
            LEXORRA_FRESH_PG_DATABASE(url);
        }
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir, url;
};

TEST_P(ConcurrentScoreWrites, EachCallerGetsItsAnswerAndEachOwnerKeepsItsBest) {
    Storage storage(url, 4);
    storage.Migrate();
    constexpr int kOwners = 6, kThreads = 32, kWrites = 25;
    std::vector<std::string> owners;
    for (int i = 0; i < kOwners; ++i) {
        User u;
        bool created = false;
        ASSERT_EQ(storage.AuthenticateCustom("device-concurrent-" + std::to_string(i), true, std::nullopt, u, created),
                  StoreResult::Ok);
        owners.push_back(u.id);
    }
    std::mutex mutex;
    std::map<std::string, std::int64_t> best;  // what was written, per owner
    std::vector<std::string> faults;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kWrites; ++i) {
                // Several callers write the same owner at once, higher and lower scores mixed.
                // Each owner climbs within a band of its own, so that a count left at a score an
                // owner has since passed would lift the ranks of the owners below.
                const int o = (t + i) % kOwners;
                const std::string& owner = owners[o];
                const std::int64_t score = o * 100 + (t * 37 + i * 11) % 100;
                try {
                    if (t % 8 == 0 && i % 5 == 0) {
                        // An owner with no account fails on its own, whoever shares its batch.
                        storage.WriteRecord("global", "no-such-owner-" + std::to_string(t), score, 0);
                        std::lock_guard lock(mutex);
                        faults.push_back("a write for an unknown owner was accepted");
                        continue;
                    }
                } catch (const DbError&) {
                    continue;
                }
                LeaderboardRecord rec;
                try {
                    rec = storage.WriteRecord("global", owner, score, 0);
                } catch (const std::exception& e) {
                    std::lock_guard lock(mutex);
                    faults.push_back(std::string("write refused: ") + e.what());
                    continue;
                }
                std::lock_guard lock(mutex);
                best[owner] = std::max(best[owner], score);
                if (rec.ownerId != owner) faults.push_back("answer for another owner");
                if (rec.score < score) faults.push_back("answer below the score just written");
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_TRUE(faults.empty()) << faults.size() << " faults, first: " << faults.front();
    for (const auto& owner : owners) {
        auto own = storage.AroundOwner("global", owner, 1);
        ASSERT_EQ(own.size(), 1u);
        EXPECT_EQ(own[0].score, best[owner]) << owner;
    }
    // The top list reflects the last writes at once, whatever the cache held meanwhile.
    auto top = storage.Top("global", kOwners);
    ASSERT_EQ(top->records.size(), static_cast<size_t>(kOwners));
    for (const auto& r : top->records) EXPECT_EQ(r.score, best[r.ownerId]) << r.ownerId;
    // A rank sums the counts of the scores above: it must be the owner's place in the list.
    for (const auto& r : top->records) EXPECT_EQ(storage.AroundOwner("global", r.ownerId, 1).at(0).rank, r.rank);
}

TEST_P(ConcurrentScoreWrites, ADatabaseFromBeforeTheCountsGetsThemAtItsUpgrade) {
    {
        std::unique_ptr<DbConnection> db;
        if (GetParam() == "postgres") db = std::make_unique<PostgresConnection>(url);
        else db = std::make_unique<SqliteConnection>(url);
        const DbKind kind = GetParam() == "postgres" ? DbKind::Postgres : DbKind::Sqlite;
        db->ExecScript("CREATE TABLE schema_migrations (version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)");
        for (std::int64_t v = 1; v <= 2; ++v) {
            db->ExecScript(Migrations().at(static_cast<size_t>(v - 1)).For(kind));
            db->Query("INSERT INTO schema_migrations (version, applied_at) VALUES (?, 0)", {v});
        }
        // Two ties, told apart by who reached the score first (the greater reach key).
        // Scores in bands of their own and sharing one (64-127), a negative one among them.
        const std::vector<std::pair<std::int64_t, std::int64_t>> records = {{300, -100}, {70, -100}, {300, -200},
                                                                            {120, -100}, {70, -300}, {-5, -100}};
        for (size_t i = 0; i < records.size(); ++i) {
            const std::string id = "u" + std::to_string(i);
            db->Query("INSERT INTO users (id, custom_id, create_time, update_time) VALUES (?, ?, 0, 0)",
                      {id, "device-" + id});
            db->Query("INSERT INTO leaderboard_records (leaderboard, owner_id, score, subscore, reach_key, "
                      "create_time, update_time) VALUES ('global', ?, ?, 0, ?, 0, 0)",
                      {id, records[i].first, records[i].second});
        }
    }
    Storage storage(url, 2);
    storage.Migrate();
    auto ranks = [&] {
        std::vector<std::int64_t> out;
        for (int i = 0; i < 6; ++i) out.push_back(storage.AroundOwner("global", "u" + std::to_string(i), 1).at(0).rank);
        return out;
    };
    EXPECT_EQ(ranks(), (std::vector<std::int64_t>{1, 4, 2, 3, 5, 6}));
    // Counts kept from then on: u4 climbs within its band past u1 and u3, u5 to another band
    // past u1, and u0 keeps 300 against a lower write.
    storage.WriteRecord("global", "u4", 125, 0);
    storage.WriteRecord("global", "u5", 80, 0);
    storage.WriteRecord("global", "u0", 5, 0);
    EXPECT_EQ(ranks(), (std::vector<std::int64_t>{1, 6, 2, 4, 3, 5}));
}

INSTANTIATE_TEST_SUITE_P(Storage, ConcurrentScoreWrites, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
