// Score writes arriving together share a transaction (SQLite) or a statement (PostgreSQL): each
// caller must still get its own correct answer, and the best of each owner must be kept.
#include "PgTestCluster.h"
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
            const std::string base = PgBaseUrl();
            if (base.empty()) GTEST_SKIP() << "no PostgreSQL test cluster";
            url = FreshPgSchema(base);
            ASSERT_FALSE(url.empty()) << "cannot reach " << base;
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
                const std::string& owner = owners[(t + i) % kOwners];
                const std::int64_t score = (t * 37 + i * 11) % 100;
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
}

INSTANTIATE_TEST_SUITE_P(Storage, ConcurrentScoreWrites, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
