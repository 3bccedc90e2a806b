// The game's HTTP against a slow or hostile server: a fake server per test, the real callers.
#include "LocalHttpServer.h"
#include "ShellTestSupport.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "online/BackendClient.h"
#include "platform/Http.h"
#include "platform/Paths.h"
#include "platform/ThreadDispatcher.h"
#include "screens/promo/CrossPromoController.h"
#include "services/AnalyticsManager.h"

namespace lx::test {
namespace {

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

// A token whose payload names user "u1" and expires far ahead (only the server could sign one).
const std::string kToken = "e30.eyJ1aWQiOiJ1MSIsImlhdCI6MTgwMDAwMDAwMCwiZXhwIjo0MDAwMDAwMDAwfQ.sig";

class HostileServer : public DataFolderScene {
protected:
    void TearDown() override {
        {
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
        }
        cv.notify_all();
        DataFolderScene::TearDown();
    }
    // Frames of the app until `done` or `seconds` of real time; returns the main thread's time
    // spent draining HTTP completions.
    double RunUntil(const std::function<bool()>& done, double seconds = 10) {
        double drained = 0;
        auto until = Clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && Clock::now() < until) {
            auto t = Clock::now();
            ThreadDispatcher::Drain();
            drained += SecondsSince(t);
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return drained;
    }
    // Holds a handler until the test ends (or `seconds` pass).
    void Stall(double seconds) {
        std::unique_lock<std::mutex> lock(mutex);
        cv.wait_for(lock, std::chrono::duration<double>(seconds), [this] { return release; });
    }
    BackendClient Client() { return BackendClient("http", "127.0.0.1", srv.port, "key", 5); }
    std::mutex mutex;  // before the server: its handlers may wait on them until it stops
    std::condition_variable cv;
    bool release = false;
    LocalHttpServer srv;
};

// A clip that stalls on the background lane does not hold up the player's sign-in.
TEST_F(HostileServer, AStalledClipDownloadDoesNotDelayASignIn) {
    std::atomic<bool> clipAsked{false};
    srv.server.Get("/cross/android/lexorra.txt", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("1\nSlow\ncom.slow\nslow.gif\n", "text/plain");
    });
    srv.server.Get("/cross/video/slow.gif", [&](const httplib::Request&, httplib::Response& res) {
        clipAsked = true;
        Stall(4);
        res.set_content("GIF89a", "image/gif");
    });
    srv.server.Post("/v1/auth/custom", [](const httplib::Request&, httplib::Response& res) {
        res.set_content(nlohmann::json{{"token", kToken}, {"refresh_token", kToken}}.dump(), "application/json");
    });
    srv.Start();
    Config::LoadFromJson({{"promotion", {{"host", "127.0.0.1:" + std::to_string(srv.port)}}}});
    Node* n = Scene::Root().CreateChild("Promo");
    n->AddComponent<CrossPromoController>();
    Frame();
    RunUntil([&] { return clipAsked.load(); });
    ASSERT_TRUE(clipAsked) << "the clip download never started";

    BackendClient client = Client();
    bool signedIn = false;
    const auto start = Clock::now();
    client.AuthenticateCustom("device", "Ada", true, [&](BackendResult<BackendSession> r) {
        EXPECT_TRUE(r.Ok()) << r.error;
        signedIn = true;
    });
    RunUntil([&] { return signedIn; }, 6);
    EXPECT_TRUE(signedIn);
    EXPECT_LT(SecondsSince(start), 1.5) << "the sign-in waited behind the stalled clip";
}

// A reply past its byte cap is cut as it arrives, not buffered to the end: a clip of the
// promotion (4 MiB) and an ordinary request (1 MiB by default).
TEST_F(HostileServer, AnEndlessReplyIsAbortedAtItsCap) {
    std::atomic<size_t> sent{0};
    std::atomic<bool> finished{false};
    auto endless = [&](const httplib::Request&, httplib::Response& res) {
        res.set_chunked_content_provider("image/gif", [&](size_t, httplib::DataSink& sink) {
            static const std::string chunk = "GIF89a" + std::string(64 * 1024 - 6, 'G');
            if (!sink.write(chunk.data(), chunk.size())) return false;
            sent += chunk.size();
            return sent < (size_t(256) << 20);  // a quarter of a GiB at most, should the cap fail
        }, [&](bool) { finished = true; });
    };
    srv.server.Get("/cross/android/lexorra.txt", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("1\nEndless\ncom.endless\nendless.gif\n", "text/plain");
    });
    srv.server.Get("/cross/video/endless.gif", endless);
    srv.server.Get("/endless.json", endless);
    srv.Start();
    const size_t slack = size_t(16) << 20;  // what the sockets' buffers may hold on the way

    Config::LoadFromJson({{"promotion", {{"host", "127.0.0.1:" + std::to_string(srv.port)}}}});
    Node* n = Scene::Root().CreateChild("Promo");
    auto start = Clock::now();
    n->AddComponent<CrossPromoController>();
    RunUntil([&] { return finished.load() && Http::InFlight() == 0; }, 30);
    EXPECT_TRUE(finished) << "the clip download never ended";
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_LT(sent.load(), CrossPromoController::MaxClipBytes + slack) << "the clip went on arriving past 4 MiB";
    EXPECT_FALSE(std::filesystem::exists(dir / "promo/endless.gif"));

    sent = 0;
    finished = false;
    std::optional<HttpResponse> reply;
    start = Clock::now();
    Http::Get(srv.Url("/endless.json"), [&](const HttpResponse& r) { reply = r; }, 20);
    RunUntil([&] { return reply.has_value(); }, 25);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->Ok());
    EXPECT_NE(reply->error.find("larger than"), std::string::npos) << reply->error;
    EXPECT_TRUE(reply->body.empty());
    EXPECT_LT(SecondsSince(start), 5.0);
    EXPECT_LT(sent.load(), (size_t(1) << 20) + slack) << "the reply went on arriving past 1 MiB";
}

// Closing the game aborts a stalled download instead of waiting out its timeout.
TEST_F(HostileServer, ClosingDoesNotWaitForAStalledDownload) {
    std::atomic<bool> asked{false};
    srv.server.Get("/stalled.gif", [&](const httplib::Request&, httplib::Response& res) {
        asked = true;
        Stall(20);
        res.set_content("GIF89a", "image/gif");
    });
    srv.Start();
    std::optional<HttpResponse> reply;
    Http::Get(srv.Url("/stalled.gif"), [&](const HttpResponse& r) { reply = r; }, 30);
    RunUntil([&] { return asked.load(); });
    ASSERT_TRUE(asked);
    const auto start = Clock::now();
    Http::Shutdown();
    EXPECT_LT(SecondsSince(start), 2.0) << "the close waited for the download";
    RunUntil([&] { return reply.has_value(); }, 1);
    ASSERT_TRUE(reply);
    EXPECT_FALSE(reply->Ok());
}

// The leaderboard's replies: a huge one is refused without freezing a frame, more rows than
// asked are cut, records without numeric rank and score are left out.
TEST_F(HostileServer, LeaderboardRepliesAreCappedCountedAndChecked) {
    std::string huge = "{\"records\":[";
    for (int i = 0; huge.size() < (size_t(50) << 20); ++i)
        huge += (i ? "," : "") + std::string(R"({"owner_id":"o","rank":"1","score":"1","username":"padpadpadpadpad"})");
    huge += "]}";
    nlohmann::json many = {{"records", nlohmann::json::array()}};
    for (int i = 1; i <= 5000; ++i)
        many["records"].push_back({{"owner_id", "o" + std::to_string(i)}, {"rank", std::to_string(i)}, {"score", "9"}});
    nlohmann::json odd = {{"records",
                           {{{"owner_id", "a"}, {"rank", "1"}, {"score", "30"}},
                            {{"owner_id", "b"}, {"rank", "<color=#ff0000>2"}, {"score", "20"}},
                            {{"owner_id", "c"}, {"rank", 3}, {"score", 10}},
                            {{"owner_id", "d"}, {"rank", "4"}, {"score", "-5"}},
                            "not a record",
                            {{"owner_id", "e"}, {"rank", {{"n", 5}}}, {"score", "1"}}}}};
    std::string board;
    srv.server.Get("/v1/leaderboard/global", [&](const httplib::Request&, httplib::Response& res) {
        res.set_content(board, "application/json");
    });
    srv.Start();
    BackendClient client = Client();
    BackendSession session = BackendSession::Restore(kToken, kToken);
    struct Case {
        const char* what;
        std::string body;
        bool ok;
        std::vector<std::string> owners;
    } cases[] = {
        {"50 MB", huge, false, {}},
        {"5000 records for 20 asked", many.dump(), true, {}},
        {"records of every shape", odd.dump(), true, {"a", "c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        board = c.body;
        std::optional<BackendResult<std::vector<ApiLeaderboardRecord>>> got;
        client.ListLeaderboardRecords(session, "global", 20, [&](auto r) { got = std::move(r); });
        const double mainThread = RunUntil([&] { return got.has_value(); }, 20);
        ASSERT_TRUE(got);
        EXPECT_EQ(got->Ok(), c.ok) << got->error;
        EXPECT_LT(mainThread, 0.1) << "the reply was handled on the main thread";
        if (!c.ok) continue;
        if (c.owners.empty()) {
            EXPECT_EQ(got->value.size(), 20u);
        } else {
            std::vector<std::string> owners;
            for (auto& r : got->value) owners.push_back(r.ownerId);
            EXPECT_EQ(owners, c.owners);
        }
    }
}

// The analytics reply is checked by type: a word where a number belongs acknowledges nothing
// (and throws nothing); a number then does.
TEST_F(HostileServer, AnAcknowledgementOfTheWrongTypeIsIgnored) {
    std::atomic<bool> numeric{false};
    std::atomic<int> posts{0};
    srv.server.Post("/v1/events", [&](const httplib::Request&, httplib::Response& res) {
        nlohmann::json reply = numeric ? nlohmann::json{{"acked", 1}} : nlohmann::json{{"acked", "all"}};
        res.set_content(reply.dump(), "application/json");
        ++posts;
    });
    srv.Start();
    Config::LoadFromJson({{"analytics", {{"endpoint", srv.Url("/v1/events")}}}});
    AnalyticsManager::LogEvent("c_one");
    AnalyticsManager::LogEvent("c_two");
    ASSERT_EQ(AnalyticsManager::Queue().Size(), 2u);
    Node* n = Scene::Root().CreateChild("Analytics");
    n->AddComponent<AnalyticsManager>();
    LogCapture log;
    RunFor(11);  // the first send is due after ten seconds
    RunUntil([&] { return posts.load() > 0 && Http::InFlight() == 0; });
    ASSERT_GE(posts.load(), 1);
    EXPECT_EQ(AnalyticsManager::Queue().Size(), 2u) << "\"all\" is no sequence number";
    EXPECT_FALSE(log.AnyErrorContaining("dispatched action failed")) << "the reply's handler threw";
    EXPECT_TRUE(log.AnyErrorContaining("acknowledges no event"));
    numeric = true;
    RunUntil([&] { return AnalyticsManager::Queue().Size() == 1; });
    EXPECT_EQ(AnalyticsManager::Queue().Size(), 1u);
}

}  // namespace
}  // namespace lx::test
