// Score writes the game cannot have made are refused and leave the record as it was: a total above
// what the level tables award, and a rise faster than the bound over the time since the record
// last changed.
#include "GameScoreLimit.h"
#include "PgTestCluster.h"
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace lx::server;
using namespace lx::server::test;
using nlohmann::json;

namespace {

const std::string kKey = "boundskey1";

class ScoreBounds : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        dir = (std::filesystem::temp_directory_path() / ("lexorra-bounds-" + std::to_string(getpid()) + "-" + GetParam()))
                  .string();
        std::filesystem::remove_all(dir);
        if (GetParam() == "postgres") LEXORRA_FRESH_PG_DATABASE(database);
    }
    void TearDown() override {
        api.reset();
        server.reset();
        std::filesystem::remove_all(dir);
    }
    // A server with these options, and a client of it.
    void Start(const std::string& name, std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--server-key", kKey, "--rate-limit", "0", "--auth-rate-limit", "0"};
        if (!database.empty()) args.insert(args.end(), {"--database", database});
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<ServerProcess>(dir + "/" + name, args);
        ASSERT_GT(server->port, 0) << server->Log();
        api = std::make_unique<ApiClient>(server->port, kKey);
    }
    static json Own(ApiClient& api, const std::string& token) {
        return api.Get("/v1/leaderboard/global/around?limit=1", token).body["records"][0];
    }
    std::string dir, database;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ApiClient> api;
};

TEST_P(ScoreBounds, TotalsAboveWhatTheGameAwardsAreRefused) {
    ASSERT_NO_FATAL_FAILURE(Start("totals"));
    ApiClient& api = *this->api;
    const std::string cheat = api.SignIn("device-cheat-1"), best = api.SignIn("device-best-1");
    Reply r = api.WriteScore(cheat, kGameMaxTotalStars + 1);
    EXPECT_EQ(r.status, 400) << r.raw;
    EXPECT_EQ(r.body["error"]["code"], "invalid_score");
    EXPECT_TRUE(api.Get("/v1/leaderboard/global/around?limit=1", cheat).body["records"].empty()) << "no record made";
    // Every star the tables hold is possible, at once for a first record (played before signing in).
    EXPECT_EQ(api.WriteScore(best, kGameMaxTotalStars).status, 200);
    EXPECT_EQ(api.WriteScore(best, 9007199254740991LL).status, 400);
    EXPECT_EQ(Own(api, best)["score"], kGameMaxTotalStars);
}

TEST_P(ScoreBounds, RisesFasterThanTheBoundAreRefusedAndChangeNothing) {
    ASSERT_NO_FATAL_FAILURE(Start("rises", {"--score-rise-per-minute", "60", "--score-rise-burst", "5"}));
    ApiClient& api = *this->api;
    const std::string token = api.SignIn("device-fast-1");
    ASSERT_EQ(api.WriteScore(token, 100).status, 200);
    const json before = Own(api, token);
    Reply r = api.WriteScore(token, 107);  // 7 stars at once: more than the burst of 5
    EXPECT_EQ(r.status, 400) << r.raw;
    EXPECT_EQ(r.body["error"]["code"], "invalid_score");
    EXPECT_EQ(Own(api, token), before) << "a refused write leaves the record, its rank and its time";
    EXPECT_EQ(api.WriteScore(token, 105).status, 200);
    EXPECT_EQ(api.WriteScore(token, 111).status, 400);
    // A second later one more star a second is allowed besides the burst: 6 stars now pass.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    EXPECT_EQ(api.WriteScore(token, 111).status, 200);
    EXPECT_EQ(Own(api, token)["score"], 111);
    // A lower or equal score is no rise: answered with the stored best, as ever.
    Reply lower = api.WriteScore(token, 50);
    EXPECT_EQ(lower.status, 200);
    EXPECT_EQ(lower.body["score"], 111);
}

TEST_P(ScoreBounds, BoundsCanBeTurnedOff) {
    ASSERT_NO_FATAL_FAILURE(Start("off", {"--max-score", "0", "--score-rise-per-minute", "0"}));
    ApiClient& api = *this->api;
    const std::string token = api.SignIn("device-free-1");
    EXPECT_EQ(api.WriteScore(token, 1).status, 200);
    EXPECT_EQ(api.WriteScore(token, 9007199254740991LL).status, 200);
}

INSTANTIATE_TEST_SUITE_P(Storage, ScoreBounds, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

}  // namespace
