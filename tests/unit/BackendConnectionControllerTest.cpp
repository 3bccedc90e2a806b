// The backend connection against a live lexorra-server on loopback.
#include "ServerProcess.h"
#include "ShellTestSupport.h"

#include <thread>

#include "online/BackendConnectionController.h"
#include "platform/Http.h"
#include "platform/MemoryPreferenceStore.h"

namespace lx::test {
namespace {

using server::test::ApiClient;
using server::test::ServerProcess;
// The server is started with this key, and both the game's config and the seeding ApiClient use
// it, so the three must agree.
const std::string kKey = "unitkey123";

// Gives each test its own server process with its data in a temporary folder, and points the
// game's backend config at the ports that server reports. Replies and socket events arrive in real
// time while the game's timers advance with frames, so the helpers differ in how they mix the two.
class BackendConnection : public ShellScene {
protected:
    // The order matters: the config needs the ports, which are known only once the server is up,
    // and a failed start ends SetUp before the controller is fetched. The clock override is
    // static, so it is cleared here and again in TearDown to keep a faked time out of other tests.
    void SetUp() override {
        ShellScene::SetUp();
        StartServer();
        ASSERT_GT(server->port, 0) << server->Log();
        UsePort(server->port, server->wsPort);
        BackendConnectionController::utcNow = nullptr;
        backend = BackendConnectionController::Instance();
    }
    void TearDown() override {
        BackendConnectionController::utcNow = nullptr;
        ShellScene::TearDown();
    }
    // The server on free ports, or again on the ports it had, over the same data.
    void StartServer(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--server-key", kKey, "--log-level", "debug", "--rate-limit", "0",
                                         "--auth-rate-limit", "0"};
        args.insert(args.end(), extra.begin(), extra.end());
        // The new process is constructed before the assignment destroys the old object. A restart
        // on the same ports therefore needs server->Stop() first, or both would want them at once.
        server = std::make_unique<ServerProcess>(dir.path + "/server", args);
    }
    // Frames at about the pace of real time, for as long as the condition does not hold.
    static bool RunRealtimeUntil(const std::function<bool()>& done, double seconds) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        // The condition is tested before the deadline, so one that already holds returns true
        // without running a frame.
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        return true;
    }
    // Call it again after StartServer has picked new ports; otherwise the backend keeps talking to
    // the address of the previous server.
    static void UsePort(int port, int socketPort) {
        Config::LoadFromJson({{"developer", {{"developerMode", false}}},
                              {"backend", {{"scheme", "http"}, {"host", "127.0.0.1"}, {"port", port},
                                           {"socketPort", socketPort}, {"serverKey", kKey}}}});
    }
    // Runs frames until the task completes (HTTP replies arrive in real time).
    template <class T>
    static const T& Await(const BackendTask<T>& task) {
        // Each pass sleeps at least 1 ms, so a task that never completes is given 5 s or more
        // before the expectation below fails.
        for (int i = 0; i < 5000 && !task.IsCompleted(); ++i) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(task.IsCompleted());
        // The reference comes from the task, which callers usually pass as a temporary. Copy the
        // value, as "auto board = Await(...)" does, rather than binding a reference that lives
        // longer than the statement.
        return task.Result();
    }
    int Count(const std::string& text) const { return Count(server->Log(), text); }
    static int Count(const std::string& log, const std::string& text) {
        int n = 0;
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
        return n;
    }
    // Counts log entries by path, whatever the method, status or client. The closing quote in the
    // needle keeps a longer path with the same beginning from matching. Only the current server's
    // log is read, so counts begin again after StartServer.
    int Requests(const std::string& path) const {
        std::string log = server->Log(), needle = "\"path\":\"" + path + "\"";
        int n = 0;
        for (size_t at = log.find(needle); at != std::string::npos; at = log.find(needle, at + 1)) ++n;
        return n;
    }
    // Members are destroyed in reverse order, so the server object goes before the folder that
    // holds its data.
    TempDir dir;
    std::unique_ptr<ServerProcess> server;
    BackendConnectionController* backend = nullptr;
};

TEST_F(BackendConnection, TheIdentityIsTheStoredOneElseAFreshGuidKeptInTheSave) {
    GlobalData::SetDeviceID("stored-id-1");
    EXPECT_EQ(BackendConnectionController::GetDeviceID(), "stored-id-1") << "an existing identity stays as it is";
    // An id of blanks counts as none. GetDeviceID() then makes up a GUID without storing it, and
    // it is Init that writes one to the save.
    GlobalData::SetDeviceID("  ");
    const std::string guid = BackendConnectionController::GetDeviceID();
    EXPECT_EQ(guid.size(), 36u);
    EXPECT_EQ(std::count(guid.begin(), guid.end(), '-'), 4);
    EXPECT_NE(guid, BackendConnectionController::GetDeviceID()) << "random each time until stored";
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    const std::string kept = GlobalData::DeviceID();
    EXPECT_EQ(kept.size(), 36u) << "the GUID became the device id";
    EXPECT_EQ(BackendConnectionController::GetDeviceID(), kept);
}

// Two saves on one computer (two data folders, or two users of it) are two players: the second
// neither renames the first one's account nor takes its score.
TEST_F(BackendConnection, EverySaveOnOneMachineIsAPlayerOfItsOwn) {
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    GlobalData::SetPlayerTotalNumberOfStars(25);
    ASSERT_EQ(Await(backend->WriteToLeaderboard()), gdbStatusCode::Success);
    const std::string firstId = GlobalData::DeviceID(), firstUser = backend->session->userId;

    PreferenceStore::SetInstance(std::make_unique<MemoryPreferenceStore>());  // a second save folder
    // Runtime state is reset together with the store, so that nothing of Alice's run is carried
    // into Bob's sign-in.
    GlobalData::ResetRuntime();
    ASSERT_EQ(Await(backend->Init("Bob")), gdbStatusCode::Success);
    EXPECT_NE(GlobalData::DeviceID(), firstId);
    EXPECT_NE(backend->session->userId, firstUser);
    EXPECT_EQ(backend->account->user.username, "Bob");

    auto board = Await(backend->GetUserAndGlobalLeaderboardRecords());
    ASSERT_EQ(board.first, gdbStatusCode::Success);
    EXPECT_TRUE(board.second.apiLeaderboardUserRecordList.empty()) << "the first player's 25 stars are not Bob's";
    ASSERT_EQ(board.second.apiLeaderboardRecordLists.size(), 1u);
    EXPECT_EQ(board.second.apiUserDictionary.at(firstUser).username, "Alice");
}

TEST_F(BackendConnection, FirstSignInStoresTokensAndFetchesTheBoard) {
    ApiClient seed(server->port, kKey);
    // With Bea at 40 and Cyd at 25, Alice's later 31 must come between them, which fixes her rank
    // at 2 and her place in the list at index 1.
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
    EXPECT_EQ(GlobalData::DeviceID().size(), 36u);
    EXPECT_EQ(backend->account->user.username, "Alice");

    auto before = Await(backend->GetUserAndGlobalLeaderboardRecords());
    EXPECT_EQ(before.first, gdbStatusCode::Success);
    EXPECT_TRUE(before.second.apiLeaderboardUserRecordList.empty()) << "no own record before the first write";

    GlobalData::SetUsername("Alice");
    GlobalData::SetAvatarName("avatar_4");
    GlobalData::SetPlayerTotalNumberOfStars(31);
    // This is the game's clock, which moves with the frames Await runs, so the pause is measured
    // in frame time and not in wall time.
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
    // Records carry only an owner id; name and avatar come from the dictionary keyed by that id.
    // Index 1 is Alice with 31, index 0 is Bea with 40.
    EXPECT_EQ(d.apiUserDictionary.at(d.apiLeaderboardRecordLists[1].ownerId).avatarUrl, "avatar_4");
    EXPECT_EQ(d.apiUserDictionary.at(d.apiLeaderboardRecordLists[0].ownerId).username, "Bea");
    // The server runs at debug log level here, and even then the token must not be written out.
    EXPECT_EQ(server->Log().find(*GlobalData::AuthToken()), std::string::npos);
}

// The two spellings differ only in case, so names are compared without regard to it. A refused
// sign-in must leave neither a token nor the initialized flag behind.
TEST_F(BackendConnection, ATakenNameStoresNoTokens) {
    ApiClient(server->port, kKey).SignIn("someone-else", "Alice");
    EXPECT_EQ(Await(backend->Init("aLIce")), gdbStatusCode::UsernameAlreadyTaken);
    EXPECT_FALSE(GlobalData::AuthToken().has_value());
    EXPECT_FALSE(GlobalData::BackendInitialized);
}

// A name the server will not take (the field keeps such names out; the operator's blocklist
// can still refuse one) asks for another name: a retry of the same one could never succeed.
TEST_F(BackendConnection, ANameTheServerRefusesAsksForAnother) {
    EXPECT_EQ(Await(backend->Init("Zed-x")), gdbStatusCode::UsernameNotAllowed);
    EXPECT_FALSE(GlobalData::AuthToken().has_value());
    EXPECT_FALSE(GlobalData::BackendInitialized);
    // Only the hyphen has become an underscore, and the same controller signs in after the refusal
    // without any reset.
    EXPECT_EQ(Await(backend->Init("Zed_x")), gdbStatusCode::Success);
}

TEST_F(BackendConnection, StoredSessionIsRefreshedOnlyWhenItExpiresWithinADay) {
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    const std::string refresh = *GlobalData::RefeshToken();
    // The expiry is read out of the auth token itself, so the faked clocks below can be set
    // relative to it whatever lifetime the server grants.
    const std::int64_t exp = BackendSession::Restore(*GlobalData::AuthToken(), "").expireTime;
    ASSERT_GT(exp, 0);

    // 30 hours before expiry is more than a day, so the stored session is reused with no request
    // to either auth path; the single custom sign-in is the one from the first Init.
    BackendConnectionController::utcNow = [exp] { return exp - 30 * 3600; };
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    EXPECT_EQ(Requests("/v1/auth/refresh"), 0);
    EXPECT_EQ(Requests("/v1/auth/custom"), 1);

    // 10 hours before expiry is inside the day, so this Init refreshes once, and the custom
    // sign-in count stays at 1.
    BackendConnectionController::utcNow = [exp] { return exp - 10 * 3600; };
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    EXPECT_EQ(Requests("/v1/auth/refresh"), 1);
    EXPECT_EQ(Requests("/v1/auth/custom"), 1);
    EXPECT_EQ(*GlobalData::RefeshToken(), refresh) << "the stored refresh token stays";
}

TEST_F(BackendConnection, RefreshRefusedFallsBackToCustomIdSignIn) {
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    GlobalData::SetRefeshToken("not-a-refresh-token");
    BackendConnectionController::utcNow = [] { return std::int64_t{4102444800}; };  // every session looks stale
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    EXPECT_EQ(Requests("/v1/auth/refresh"), 1);
    // One sign-in from the first Init and one from the fallback, after a single refused refresh.
    EXPECT_EQ(Requests("/v1/auth/custom"), 2);
    EXPECT_NE(*GlobalData::RefeshToken(), "not-a-refresh-token");
}

TEST_F(BackendConnection, ServerDown) {
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    const std::string token = *GlobalData::AuthToken();
    // The ports are copied while the server is still running, and the config is then set to them
    // again, so calls go to an address where nothing listens any more.
    const int port = server->port, socketPort = server->wsPort;
    server->Stop();
    UsePort(port, socketPort);
    EXPECT_EQ(Await(backend->WriteToLeaderboard()), gdbStatusCode::Error);
    // A session that needs refreshing cannot be: a network failure, and the tokens are kept.
    BackendConnectionController::utcNow = [] { return std::int64_t{4102444800}; };
    // Failing to refresh a stored session is reported apart from the plain Error of a first
    // sign-in. Keeping the token lets a later Init try the refresh again.
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::NetworkError);
    EXPECT_EQ(*GlobalData::AuthToken(), token);
    // A first sign-in without network is an error.
    GlobalData::Prefs().DeleteKey("auth_token");
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Error);
}

TEST_F(BackendConnection, SocketOpensAfterSignInReconnectsAfterARestartAndClosesOnQuit) {
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    ASSERT_TRUE(backend->socket && backend->socket->IsOpen());
    EXPECT_EQ(Count("\"socket connected\""), 1);
    EXPECT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    EXPECT_EQ(backend->socket->Attempts(), 1) << "an open socket is kept across sign-ins";

    // The server restarts on the same ports: the socket drops, and comes back by itself.
    const std::string port = std::to_string(server->port), wsPort = std::to_string(server->wsPort);
    server->Stop();
    ASSERT_TRUE(RunRealtimeUntil([&] { return !backend->socket->IsOpen(); }, 5));
    RunFor(3);  // a retry or two against the stopped server
    // The config is not changed, so the socket keeps retrying the old address, and the new process
    // has to listen exactly there.
    StartServer({"--listen", "127.0.0.1:" + port, "--ws-listen", "127.0.0.1:" + wsPort});
    ASSERT_GT(server->port, 0) << server->Log();
    ASSERT_TRUE(RunRealtimeUntil([&] { return backend->socket->IsOpen(); }, 40)) << "never reconnected";
    // At least three: the first connection, one failed try while the server was stopped, and the
    // one that succeeded.
    EXPECT_GE(backend->socket->Attempts(), 3);
    EXPECT_EQ(Count("\"socket connected\""), 1) << "on the restarted server";

    // Quitting sends a close handshake.
    Scene::Reset();
    // The server is stopped before its log is read, so the end of the connection has been handled
    // by then. 1001 is the WebSocket close code for an endpoint that is going away.
    server->Stop();
    EXPECT_NE(server->Log().find("\"code\":1001"), std::string::npos) << server->Log();
}

TEST_F(BackendConnection, SessionIsRenewedWithAFifthOfItsLifetimeLeft) {
    StartServer({"--session-lifetime", "100"});
    UsePort(server->port, server->wsPort);
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    // A fifth of 100 s is 20 s, so renewal is due at 80 s. 79 s of frames must not trigger it, and
    // another 1.5 s, 80.5 s in all, must.
    RunFor(79);
    EXPECT_EQ(Requests("/v1/auth/refresh"), 0);
    RunFor(1.5f);
    // Frames start the renewal but the reply takes real time. Waiting for InFlight() to reach 0
    // also keeps the test from ending in the middle of the request.
    EXPECT_TRUE(RunRealtimeUntil([&] { return Requests("/v1/auth/refresh") == 1 && Http::InFlight() == 0; }, 5));
    EXPECT_TRUE(backend->socket->IsOpen()) << "renewing does not disturb the socket";
}

TEST_F(BackendConnection, SessionIsRenewedAheadOfExpiryAndTheSocketFollows) {
    StartServer({"--session-lifetime", "2"});
    UsePort(server->port, server->wsPort);
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    // Copied now because a renewal changes the session's expiry, and the stored one is compared
    // with this value below.
    const std::int64_t firstExpiry = backend->session->expireTime;
    // Past the first token's expiry, in real time: renewed along the way, the socket is closed
    // by the server when its token runs out and reopened with the renewed one.
    ASSERT_TRUE(RunRealtimeUntil([&] { return Count("session expired") >= 1 && backend->socket->IsOpen() &&
                                              Count("\"socket connected\"") >= 2; }, 15))
        << server->Log();
    EXPECT_GE(Requests("/v1/auth/refresh"), 1);
    // Rebuilt from the saved tokens, so it shows what the next start would load; it must match the
    // session in memory.
    const BackendSession stored = BackendSession::Restore(*GlobalData::AuthToken(), *GlobalData::RefeshToken());
    EXPECT_GT(stored.expireTime, firstExpiry) << "the renewed session was stored";
    EXPECT_EQ(stored.authToken, backend->session->authToken);
    EXPECT_EQ(Count(server->Log(), stored.authToken), 0) << "a token reached the log";
}

TEST_F(BackendConnection, ACallRefusedForAnExpiredTokenRenewsTheSessionAndGoesThrough) {
    StartServer({"--session-lifetime", "1"});
    UsePort(server->port, server->wsPort);
    ASSERT_EQ(Await(backend->Init("Alice")), gdbStatusCode::Success);
    // Taken as a baseline, not assumed to be 0: with a lifetime of 1 s a renewal may already have
    // happened during sign-in.
    const int refreshes = Requests("/v1/auth/refresh");
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // no frames: no timer renews it
    GlobalData::SetPlayerTotalNumberOfStars(12);
    EXPECT_EQ(Await(backend->WriteToLeaderboard()), gdbStatusCode::Success);
    EXPECT_EQ(Requests("/v1/auth/refresh"), refreshes + 1);
    // Exactly one write was refused with 401 before the renewal, and the retry was not. The text
    // spans three neighbouring fields, so it depends on their order in the log entry.
    EXPECT_EQ(Count("\"path\":\"/v1/leaderboard/global\",\"remote\":\"127.0.0.1\",\"status\":401"), 1) << server->Log();
}

}  // namespace
}  // namespace lx::test
