// The realtime socket over a real loopback WebSocket (Beast as the client).
#include "RawConnection.h"
#include "ServerProcess.h"
#include "SocketClient.h"
#include "auth/TokenSigner.h"

#include <gtest/gtest.h>

using namespace lx::server;
using namespace lx::server::test;
namespace websocket = boost::beast::websocket;

namespace {

const std::string kKey = "socketkey1";
// The server gets this key through its environment, so a test can issue tokens the server accepts,
// with a lifetime of its own choosing.
const std::string kSigningKey = "fedcba9876543210fedcba9876543210-socket";

// Once on the API's own port (the default) and once on a listener of its own (--ws-listen).
class RealtimeSocket : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override {
        std::string name = "lexorra-socket-test-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // The name of a parameterised test ends in "/shared" or "/split". Left in, the slash would
        // make a nested folder instead of one flat name for each test and variant.
        std::replace(name.begin(), name.end(), '/', '_');
        dir = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(dir);
    }
    void TearDown() override {
        // The server goes first, so that its folder is not removed while it still runs.
        server.reset();
        std::filesystem::remove_all(dir);
    }
    // Each test calls this itself, not SetUp, because the tests need different flags. It leaves a
    // running server, a signed-in player's session token and that player's id.
    void Start(std::vector<std::string> extra = {}) {
        std::vector<std::string> args = {"--server-key", kKey, "--rate-limit", "0", "--auth-rate-limit", "0"};
        // Port 0 lets the system pick a free port, so the real number has to be taken from wsPort.
        // Tests connect their sockets there in both variants.
        if (GetParam() == "split") args.insert(args.end(), {"--ws-listen", "127.0.0.1:0"});
        args.insert(args.end(), extra.begin(), extra.end());
        server = std::make_unique<ServerProcess>(dir, args, std::vector<std::string>{"LEXORRA_SIGNING_KEY=" + kSigningKey});
        ASSERT_GT(server->port, 0) << server->Log();
        ASSERT_GT(server->wsPort, 0) << server->Log();
        if (GetParam() == "split") ASSERT_NE(server->wsPort, server->port);
        else ASSERT_EQ(server->wsPort, server->port);
        ApiClient api(server->port, kKey);
        token = api.SignIn("socket-device-1", "Sam");
        ASSERT_FALSE(token.empty());
        userId = api.Get("/v1/account", token).body["user"]["id"];
    }
    std::string dir, token, userId;
    std::unique_ptr<ServerProcess> server;
};

TEST_P(RealtimeSocket, SessionTokenOpensItPingIsAnsweredAndCloseIsClean) {
    Start();
    SocketClient c;
    ASSERT_EQ(c.Open(server->wsPort, "/v1/ws", token), 101);
    EXPECT_TRUE(c.PingThenClose());
    EXPECT_FALSE(c.ws.is_open());
    EXPECT_EQ(c.ws.reason().code, websocket::close_code::normal) << "the server echoes the close";

    // Data frames are dropped (nothing is carried yet) and the socket stays; an oversized one closes it.
    SocketClient talker;
    ASSERT_EQ(talker.Open(server->wsPort, "/v1/ws", token), 101);
    // The frame gets no answer, so the ping that follows is what shows the socket survived it.
    talker.ws.write(net::buffer(std::string("hello")));
    EXPECT_TRUE(talker.PingThenClose()) << "still open after a data frame";
    SocketClient big;
    ASSERT_EQ(big.Open(server->wsPort, "/v1/ws", token), 101);
    big.ws.write(net::buffer(std::string(5000, 'x')));
    EXPECT_EQ(big.ReadUntilClosed(5), websocket::error::closed);
    EXPECT_EQ(big.ws.reason().code, websocket::close_code::too_big);

    // A browser cannot set headers: the token may come as a query parameter instead.
    SocketClient browser;
    // The bearer argument is empty, which leaves the query parameter as the only credential.
    ASSERT_EQ(browser.Open(server->wsPort, "/v1/ws?lang=en&token=" + token, ""), 101);
    browser.ws.close(websocket::close_code::normal);
    server->Stop();
    const std::string log = server->Log();
    EXPECT_NE(log.find("\"socket connected\""), std::string::npos) << log;
    EXPECT_NE(log.find(userId), std::string::npos);
    // Searching for the part from the last dot on also catches a token that was logged with its
    // beginning cut off.
    EXPECT_EQ(log.find(token.substr(token.rfind('.'))), std::string::npos) << "a token reached the log";
}

TEST_P(RealtimeSocket, RefusedBeforeTheUpgrade) {
    Start({"--ws-max-connections", "2"});
    ApiClient api(server->port, kKey);
    const std::string refresh = api.Auth({{"id", "socket-device-1"}}).body["refresh_token"];
    // ours signs with the server's own key, so its token with a lifetime of -5 seconds can fail
    // only for being expired. The forger's tokens differ from good ones in the key alone.
    const TokenSigner ours(kSigningKey), forger("another-signing-key-of-32-characters!");
    struct Case {
        const char* what;
        std::string target, bearer;
        int status;
    };
    // Each case spoils one thing. The last has a good token, so its 404 comes from the path and
    // not from the credentials.
    const std::vector<Case> cases = {
        {"missing", "/v1/ws", "", 401},
        {"forged", "/v1/ws", forger.Issue(userId, "session", 3600), 401},
        {"expired", "/v1/ws", ours.Issue(userId, "session", -5), 401},
        {"refresh token", "/v1/ws", refresh, 401},
        {"garbage", "/v1/ws", "x.y.z", 401},
        {"forged in the query", "/v1/ws?token=" + forger.Issue(userId, "session", 3600), "", 401},
        {"wrong path", "/v1/other", token, 404},
    };
    for (const auto& c : cases) {
        SocketClient client;
        EXPECT_EQ(client.Open(server->wsPort, c.target, c.bearer), c.status) << c.what;
        EXPECT_NE(client.response.body().find("\"error\""), std::string::npos) << c.what;
    }
    {
        // The token is valid, so the missing upgrade is the only ground for refusal. The inner
        // block ends this client before places are counted.
        httplib::Client plain("127.0.0.1", server->wsPort);
        auto r = plain.Get("/v1/ws", {{"Authorization", "Bearer " + token}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 426) << "a plain GET is told to upgrade";
    }

    // The connection limit: two open, the third refused, a place freed by a close. Connections
    // that never upgrade take no place. A socket counts until the server has seen it end, and
    // under load it may not yet have seen the refused ones above end: opening waits (up to 2 s)
    // for a place.
    std::vector<std::unique_ptr<RawConnection>> silent;
    // Twenty is ten times the limit of 2, so if silent connections took places the next two opens
    // would fail. The vector keeps them open until the test ends.
    for (int i = 0; i < 20; ++i) silent.push_back(std::make_unique<RawConnection>(server->wsPort, "127.0.0.2"));
    // Makes up to 200 tries, 10 ms apart, with a new client for each. Any status but 503 ends the
    // loop, and after the last try the refused client is returned, so callers must check the
    // status themselves.
    auto openWhenFree = [&]() {
        std::unique_ptr<SocketClient> client;
        for (int i = 0; i < 200; ++i) {
            if (i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
            client = std::make_unique<SocketClient>();
            if (client->Open(server->wsPort, "/v1/ws", token) != 503) break;
        }
        return client;
    };
    auto a = openWhenFree(), b = openWhenFree();
    ASSERT_EQ(a->response.result_int(), 101u);
    ASSERT_EQ(b->response.result_int(), 101u);
    SocketClient c;
    // Opened without retrying: a and b still hold both places, so the first answer must already be
    // the refusal.
    EXPECT_EQ(c.Open(server->wsPort, "/v1/ws", token), 503);
    a->ws.close(websocket::close_code::normal);
    // Retries again, since the server may notice the close of a only a little later.
    EXPECT_EQ(openWhenFree()->response.result_int(), 101u);
}

TEST_P(RealtimeSocket, AnUpgradeMustComeSoonAfterConnecting) {
    Start({"--ws-upgrade-timeout", "1"});
    SocketClient late;
    // On the API's port it is told why; a listener of the socket's own just closes the connection.
    EXPECT_EQ(late.Open(server->wsPort, "/v1/ws", token, 1.5), GetParam() == "split" ? 0 : 408);
    SocketClient prompt;
    EXPECT_EQ(prompt.Open(server->wsPort, "/v1/ws", token, 0.2), 101);
}

TEST_P(RealtimeSocket, SilentClientIsDroppedAfterTheIdleTimeout) {
    Start({"--ws-idle-timeout", "1"});
    SocketClient c;
    ASSERT_EQ(c.Open(server->wsPort, "/v1/ws", token), 101);
    // Not reading means its pings go unanswered; the server gives up after a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
    // The clock starts after the sleep, so the bound below covers only the time spent reading.
    const auto start = std::chrono::steady_clock::now();
    // Any error counts here, because a dropped client need not get a proper close. The 3 s bound
    // below keeps a read that merely ran out its time from passing.
    EXPECT_TRUE(c.ReadUntilClosed(5));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
    EXPECT_NE(server->Log().find("idle timeout"), std::string::npos) << server->Log();
}

TEST_P(RealtimeSocket, ClosedWhenItsSessionExpires) {
    Start();
    SocketClient c;
    // The token is good for one second: long enough to open the socket, so the expiry has to be
    // noticed on a connection that is already up.
    ASSERT_EQ(c.Open(server->wsPort, "/v1/ws", TokenSigner(kSigningKey).Issue(userId, "session", 1)), 101);
    EXPECT_EQ(c.ReadUntilClosed(5), websocket::error::closed);
    EXPECT_EQ(c.ws.reason().code, websocket::close_code::policy_error);
    EXPECT_EQ(std::string(c.ws.reason().reason.c_str()), "session expired");
}

TEST_P(RealtimeSocket, ShutdownClosesEveryClientAndExitsCleanly) {
    Start();
    SocketClient a, b;
    ASSERT_EQ(a.Open(server->wsPort, "/v1/ws", token), 101);
    ASSERT_EQ(b.Open(server->wsPort, "/v1/ws", token), 101);
    // Beast handles a close frame only while a read is running, so both clients must be reading
    // during the shutdown: b on this thread, a on the main one.
    std::thread reader([&] { EXPECT_EQ(b.ReadUntilClosed(5), websocket::error::closed); });
    // The signal is sent directly so that the test can go on reading while the server shuts down.
    // Stop comes last, for the exit status.
    kill(server->Pid(), SIGTERM);
    EXPECT_EQ(a.ReadUntilClosed(5), websocket::error::closed);
    EXPECT_EQ(a.ws.reason().code, websocket::close_code::going_away);
    // The close reason of b is written by the reader thread, so it may be looked at only after the
    // join.
    reader.join();
    EXPECT_EQ(b.ws.reason().code, websocket::close_code::going_away);
    EXPECT_EQ(server->Stop(), 0);
}

// The parameter doubles as the test name's suffix, and the fixture compares it with "split", so
// renaming a value means changing those comparisons too.
INSTANTIATE_TEST_SUITE_P(Listener, RealtimeSocket, ::testing::Values("shared", "split"),
                         [](const auto& info) { return info.param; });

}  // namespace
