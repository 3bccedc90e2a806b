// A database written by the schema before the clustered tables (migrations 1-4) must come through
// the upgrade with every account and record as it was, and the board must answer exactly as the
// old layout did: the same order (ties included), ranks, pages around each player and profiles.
#include "storage/ModerationActions.h"
#include "storage/SqliteConnection.h"
#include "storage/Storage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <tuple>

using namespace lx::server;

namespace {

// Everything a listed record shows, in the order the board lists it.
using Listed = std::tuple<std::string, std::string, std::int64_t, std::int64_t, std::int64_t, std::int64_t>;

class RecordsUpgrade : public ::testing::Test {
protected:
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() / ("lexorra-upgrade-" + std::to_string(getpid()))).string();
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        url = dir + "/lexorra.db";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string dir, url;
};

// Who holds what: scores tied on score, on subscore and on the reach key (told apart by the owner
// id alone), a second board, negative scores, a player with no name and one with no record.
struct Seed {
    std::string id, username;
    std::int64_t score, subscore, reachKey;
};
const std::vector<Seed> kSeeds = {
    {"a1", "Ann", 300, 0, -100},   {"b2", "bob", 300, 0, -200},  {"c3", "", 300, 5, -300},
    {"d4", "Dee", 300, 0, -100},   {"e5", "eve", 70, 0, -100},   {"f6", "Fay", 70, 0, -100},
    {"g7", "gus", 127, 2, -150},   {"h8", "Hal", 128, 2, -150},  {"i9", "ivy", -5, 0, -100},
    {"j0", "Jon", 64, 0, -400},    {"k1", "kim", 63, 0, -400},   {"l2", "Lou", 300, 0, -100},
};

// The board as the old layout orders it: a full sort over the whole table.
std::vector<Listed> ReferenceBoard(DbConnection& db, const std::string& board) {
    std::vector<Listed> out;
    auto rows = db.Query("SELECT r.owner_id, u.username, r.score, r.subscore, r.update_time FROM leaderboard_records r "
                         "JOIN users u ON u.id = r.owner_id WHERE r.leaderboard = ? "
                         "ORDER BY r.score DESC, r.subscore DESC, r.reach_key DESC, r.owner_id DESC",
                         {board});
    for (size_t i = 0; i < rows.size(); ++i)
        out.emplace_back(rows[i].Text(0), rows[i].Text(1), rows[i].Int(2), rows[i].Int(3),
                         static_cast<std::int64_t>(i) + 1, rows[i].Int(4));
    return out;
}

Listed AsListed(const LeaderboardRecord& r) {
    return {r.ownerId, r.username, r.score, r.subscore, r.rank, r.updateTime};
}

TEST_F(RecordsUpgrade, EveryRecordNameRankAndTieOrderIsKept) {
    std::vector<Listed> before, beforeWeekly;
    std::vector<DbRow> accountsBefore, hiddenBefore;
    const char* accounts = "SELECT id, custom_id, username, username_lower, display_name, avatar_url, create_time, "
                           "update_time, banned_at, ban_reason, hidden_at FROM users ORDER BY id";
    const char* hidden = "SELECT * FROM leaderboard_hidden_records ORDER BY leaderboard, owner_id";
    {
        SqliteConnection db(url);
        db.ExecScript("CREATE TABLE schema_migrations (version BIGINT PRIMARY KEY, applied_at BIGINT NOT NULL)");
        for (std::int64_t v = 1; v <= 4; ++v) {
            db.ExecScript(Migrations().at(static_cast<size_t>(v - 1)).For(DbKind::Sqlite));
            db.Query("INSERT INTO schema_migrations (version, applied_at) VALUES (?, 0)", {v});
        }
        for (size_t i = 0; i < kSeeds.size(); ++i) {
            const Seed& s = kSeeds[i];
            const auto name = s.username.empty() ? DbValue(nullptr) : DbValue(s.username);
            db.Query("INSERT INTO users (id, custom_id, username, username_lower, display_name, avatar_url, create_time, "
                     "update_time) VALUES (?, ?, ?, lower(?), ?, 'avatar_2', ?, ?)",
                     {s.id, "device-" + s.id, name, name, "shown " + s.id, std::int64_t(1000 + i), std::int64_t(2000 + i)});
            db.Query("INSERT INTO leaderboard_records (leaderboard, owner_id, score, subscore, reach_key, create_time, "
                     "update_time) VALUES ('global', ?, ?, ?, ?, ?, ?)",
                     {s.id, s.score, s.subscore, s.reachKey, std::int64_t(3000 + i), std::int64_t(4000 + i)});
            if (i % 3 == 0)
                db.Query("INSERT INTO leaderboard_records (leaderboard, owner_id, score, subscore, reach_key, "
                         "create_time, update_time) VALUES ('weekly', ?, ?, 0, -1, 1, 1)",
                         {s.id, std::int64_t(10 - static_cast<std::int64_t>(i))});
        }
        db.Query("INSERT INTO users (id, custom_id, create_time, update_time) VALUES ('m3', 'device-m3', 5, 6)");
        // A hidden player's record is kept off the board, a banned one's too.
        ASSERT_FALSE(moderation::Hide(db, "test", "g7").has_value());
        ASSERT_FALSE(moderation::Ban(db, "test", "k1", "spam").has_value());
        before = ReferenceBoard(db, "global");
        beforeWeekly = ReferenceBoard(db, "weekly");
        accountsBefore = db.Query(accounts);
        hiddenBefore = db.Query(hidden);
        ASSERT_EQ(hiddenBefore.size(), 3u);
        ASSERT_EQ(before.size(), kSeeds.size() - 2);
    }
    Storage storage(url, 2);
    storage.Migrate(false);
    {
        SqliteConnection db(url);
        EXPECT_EQ(ReferenceBoard(db, "global"), before);
        EXPECT_EQ(ReferenceBoard(db, "weekly"), beforeWeekly);
        const auto same = [](const std::vector<DbRow>& a, const std::vector<DbRow>& b) {
            return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                              [](const DbRow& x, const DbRow& y) { return x.columns == y.columns; });
        };
        EXPECT_TRUE(same(db.Query(accounts), accountsBefore));
        EXPECT_TRUE(same(db.Query(hidden), hiddenBefore));
    }
    // What the API reads: the top list, and every player's own rank and the page around them.
    std::vector<Listed> top;
    for (const auto& r : storage.Top("global", 100)->records) top.push_back(AsListed(r));
    EXPECT_EQ(top, before);
    for (const auto& [board, reference] : {std::pair{"global", before}, std::pair{"weekly", beforeWeekly}}) {
        for (size_t i = 0; i < reference.size(); ++i) {
            const std::string& owner = std::get<0>(reference[i]);
            for (int limit : {1, 3, 4}) {
                std::vector<Listed> around;
                for (const auto& r : storage.AroundOwner(board, owner, limit)) around.push_back(AsListed(r));
                // The owner centred, the window kept inside the board.
                const size_t n = std::min(reference.size(), static_cast<size_t>(limit));
                const size_t first = std::min(i - std::min(i, (n - 1) / 2), reference.size() - n);
                EXPECT_EQ(around, std::vector<Listed>(reference.begin() + first, reference.begin() + first + n))
                    << board << " " << owner << " limit " << limit;
            }
        }
    }
    EXPECT_TRUE(storage.AroundOwner("global", "m3", 1).empty());
    EXPECT_TRUE(storage.Banned("k1"));
    // The counts are kept on the new tables: a raise past the ties, and a player unhidden, show at once.
    EXPECT_EQ(storage.WriteRecord("global", "f6", 301, 0).score, 301);
    EXPECT_EQ(storage.AroundOwner("global", "f6", 1).at(0).rank, 1);
    const auto ann = std::find_if(before.begin(), before.end(), [](const Listed& l) { return std::get<0>(l) == "a1"; });
    EXPECT_EQ(storage.AroundOwner("global", "a1", 1).at(0).rank, std::get<4>(*ann) + 1);
    {
        SqliteConnection db(url);
        ASSERT_FALSE(moderation::Unhide(db, "test", "g7").has_value());
    }
    storage.RefreshModeration();
    auto gus = storage.AroundOwner("global", "g7", 1);
    ASSERT_EQ(gus.size(), 1u);
    EXPECT_EQ(gus[0].rank, 8);  // below 301, the five 300s and Hal's 128
}

}  // namespace
