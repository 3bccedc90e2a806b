// The backend connection against a live lexorra-server on loopback.
#include "ServerProcess.h"
#include "ShellTestSupport.h"

#include <thread>

#include "online/BackendConnectionController.h"
#include "platform/Http.h"

namespace lx::test {
namespace {

using server::test::ApiClient;
using server::test::ServerProcess;
const std::string kKey = "unitkey123";

class BackendConnection : public ShellScene {
protected:
    void SetUp() override {
        ShellScene::SetUp();
        server = std::make_unique<ServerProcess>(dir.path + "/server",
                                                 std::vector<std::string>{"--server-key", kKey, "--log-level", "debug",
                                                                          "--rate-limit", "0", "--auth-rate-limit", "0"});
        ASSERT_GT(server->port, 0) << server->Log();
        UsePort(server->port);
        BackendConnectionController::osDeviceIdentifier = [] { return std::string("unit-test-device"); };
        BackendConnectionController::utcNow = nullptr;
        backend = BackendConnectionController::Instance();
    }
    void TearDown() override {
        BackendConnectionController::osDeviceIdentifier = nullptr;
        BackendConnectionController::utcNow = nullptr;
        ShellScene::TearDown();
    }
    static void UsePort(int port) {
        Config::LoadFromJson({{"developer", {{"developerMode", false}}},
                              {"backend", {{"scheme", "http"}, {"host", "127.0.0.1"}, {"port", port}, {"serverKey", kKey}}}});
    }
    // Runs frames until the task completes (HTTP replies arrive in real time).
    template <class T>
    static const T& Await(const BackendTask<T>& task) {
        for (int i = 0; i < 5000 && !task.IsCompleted(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(task.IsCompleted());
        return task.Result();
    }
    int Count(const std::string& path) const {
        std::string log = server->Log(), needle = "\"path\":\"" + path + "\"";
        int n = 0;
        for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
        return n;
    }
    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    BackendConnectionController* backend = nullptr;
};

TEST_F(BackendConnection, DeviceIdComesFromStoreThenSystemThenAFreshGuid) {
    GlobalData::SetDeviceID("stored-id-1");
    EXPECT_EQ(BackendConnectionController::GetDeviceID(), "stored-id-1");
    GlobalData::SetDeviceID("  ");
    EXPECT_EQ(BackendConnectionController::GetDeviceID(), "unit-test-device");
    BackendConnectionController::osDeviceIdentifier = [] { return std::string("n/a"); };
    const std::string guid = BackendConnectionController::GetDeviceID();
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_EQ(std::count(guid.begin(), guid.end(), '-'), 4);
    EXPECT_NE(guid, BackendConnectionController::GetDeviceID()) << "random each time until stored";
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    const std::string kept = GlobalData::DeviceID();
    EXPECT_EQ(kept.size(), 36u) << "the GUID became the device id";
    EXPECT_EQ(BackendConnectionController::GetDeviceID(), kept);
}

TEST_F(BackendConnection, FirstSignInStoresTokensAndFetchesTheBoard) {
    ApiClient seed(server->port, kKey);
    for (auto [name, stars] : std::vector<std::pair<std::string, int>>{{"Bea", 40}, {"Cyd", 25}}) {
        std::string t = seed.SignIn("seed-" + name, name);
        seed.Put("/v1/account", {{"avatar_url", "avatar_2"}}, t);
        seed.WriteScore(t, stars);
    }
    EXPECT_EQ(Await(backend->WriteToLeaderboard()), gdbStatusCode::Error) << "not signed in yet";

    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    EXPECT_TRUE(GlobalData::BackendInitialized);
    ASSERT_TRUE(GlobalData::AuthToken().has_value());
    ASSERT_TRUE(GlobalData::RefeshToken().has_value());
    EXPECT_EQ(GlobalData::DeviceID(), "unit-test-device");
    EXPECT_EQ(backend->account->user.username, "Alice");

    auto before = Await(backend->GetUserAndGlobalLeaderboardRecords());
    EXPECT_EQ(before.first, gdbStatusCode::Success);
    EXPECT_TRUE(before.second.apiLeaderboardUserRecordList.empty()) << "no own record before the first write";

    GlobalData::SetUsername("Alice");
    GlobalData::SetAvatarName("avatar_4");
    GlobalData::SetPlayerTotalNumberOfStars(31);
    const double start = Time::UnscaledTime();
    EXPECT_EQ(Await(backend->UpdateUsernameAvatarAndScore()), gdbStatusCode::Success);
    EXPECT_GE(Time::UnscaledTime() - start, 0.5) << "the score is written 500 ms after the account update";

    auto after = Await(backend->GetUserAndGlobalLeaderboardRecords());
    ASSERT_EQ(after.first, gdbStatusCode::Success);
    const LeaderboardUsersData& d = after.second;
    ASSERT_EQ(d.apiLeaderboardRecordLists.size(), 3u);
    EXPECT_EQ(d.apiUserDictionary.size(), 3u);
    ASSERT_EQ(d.apiLeaderboardUserRecordList.size(), 1u);
    EXPECT_EQ(d.apiLeaderboardUserRecordList[0].rank, "2");
    EXPECT_EQ(d.apiLeaderboardUserRecordList[0].score, "31");
    EXPECT_EQ(d.apiUserDictionary.at(d.apiLeaderboardRecordLists[1].ownerId).avatarUrl, "avatar_4");
    EXPECT_EQ(d.apiUserDictionary.at(d.apiLeaderboardRecordLists[0].ownerId).username, "Bea");
    EXPECT_EQ(server->Log().find(*GlobalData::AuthToken()), std::string::npos);
}

TEST_F(BackendConnection, ATakenNameStoresNoTokens) {
    ApiClient(server->port, kKey).SignIn("someone-else", "Alice");
    EXPECT_EQ(Await(backend->Init("aLIce")), gdbStatusCode::UsernameAlreadyTaken);
    EXPECT_FALSE(GlobalData::AuthToken().has_value());
    EXPECT_FALSE(GlobalData::BackendInitialized);
}

TEST_F(BackendConnection, StoredSessionIsRefreshedOnlyWhenItExpiresWithinADay) {
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    const std::string refresh = *GlobalData::RefeshToken();
    const std::int64_t exp = BackendSession::Restore(*GlobalData::AuthToken(), "").expireTime;
    ASSERT_GT(exp, 0);

    BackendConnectionController::utcNow = [exp] { return exp - 30 * 3600; };
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    EXPECT_EQ(Count("/v1/auth/refresh"), 0);
    EXPECT_EQ(Count("/v1/auth/custom"), 1);

    BackendConnectionController::utcNow = [exp] { return exp - 10 * 3600; };
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    EXPECT_EQ(Count("/v1/auth/refresh"), 1);
    EXPECT_EQ(Count("/v1/auth/custom"), 1);
    EXPECT_EQ(*GlobalData::RefeshToken(), refresh) << "the stored refresh token stays";
}

TEST_F(BackendConnection, RefreshRefusedFallsBackToCustomIdSignIn) {
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    GlobalData::SetRefeshToken("not-a-refresh-token");
    BackendConnectionController::utcNow = [] { return std::int64_t{4102444800}; };  // every session looks stale
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    EXPECT_EQ(Count("/v1/auth/refresh"), 1);
    EXPECT_EQ(Count("/v1/auth/custom"), 2);
    EXPECT_NE(*GlobalData::RefeshToken(), "not-a-refresh-token");
}

TEST_F(BackendConnection, ServerDown) {
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    const std::string token = *GlobalData::AuthToken();
    const int port = server->port;
    server->Stop();
    UsePort(port);
    EXPECT_EQ(Await(backend->WriteToLeaderboard()), gdbStatusCode::Error);
    // A session that needs refreshing cannot be: a network failure, and the tokens are kept.
    BackendConnectionController::utcNow = [] { return std::int64_t{4102444800}; };
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::NetworkError);
    EXPECT_EQ(*GlobalData::AuthToken(), token);
    // A first sign-in without network is an error.
    GlobalData::Prefs().DeleteKey("auth_token");
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Error);
}

}  // namespace
}  // namespace lx::test
