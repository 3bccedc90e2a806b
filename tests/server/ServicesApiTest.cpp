// The game's service endpoints over real HTTP: remote configuration, analytics ingest, the
// consent-region lookup and the promotion files.
#include "ServerProcess.h"
#include "storage/Storage.h"

#include <gtest/gtest.h>

#include <csignal>

using namespace lx::server;
using namespace lx::server::test;
using nlohmann::json;

namespace {

// The fixture's server is started with this key, and Events takes it as its default argument.
const std::string kKey = "servicekey42";

// Every test starts a server process of its own on a scratch folder, so configuration and events
// left by one test cannot change the result of another.
class ServicesApi : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test programs that run side by side out of each
        // other's folders. A folder left under the same name is cleared first.
        dir = (std::filesystem::temp_directory_path() /
               ("lexorra-services-" + std::to_string(getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        std::filesystem::remove_all(dir);
        // create_directories also makes the missing parents, dir and promo. The file streams below
        // create no folders and would fail without them.
        std::filesystem::create_directories(dir + "/promo/android");
        std::filesystem::create_directories(dir + "/promo/video");
        std::ofstream(dir + "/remote-config.json") << R"({"rate_screen_show_1_moves_android": 6})";
        std::ofstream(dir + "/promo/android/lexorra.txt") << "1\nWord Garden\ncom.example.garden\ngarden.gif\n";
        // This file lies one level above promo, where a path that climbs out of the promotion
        // folder would land. The last test searches the replies for its text.
        std::ofstream(dir + "/secret.txt") << "not for clients";
        server = std::make_unique<ServerProcess>(
            dir, std::vector<std::string>{"--server-key", kKey, "--trust-proxy", "127.0.0.1", "--rate-limit", "0"},
            std::vector<std::string>{"LEXORRA_SIGNING_KEY=0123456789abcdef0123456789abcdef-svc"});
        // A fatal failure here skips the test body, but TearDown still runs; resetting the api
        // pointer that was never filled does nothing.
        ASSERT_GT(server->port, 0) << server->Log();
        api = std::make_unique<ApiClient>(server->port, kKey);
    }
    void TearDown() override {
        // The order is the reverse of SetUp: the client goes before the server it talks to, and
        // the folder goes last because the server works in it.
        api.reset();
        server.reset();
        std::filesystem::remove_all(dir);
    }
    Reply Events(const json& body, const std::string& key = kKey) {
        return api->Send("POST", "/v1/events", body.dump(), api->Basic(key));
    }
    std::string dir;
    std::unique_ptr<ServerProcess> server;
    std::unique_ptr<ApiClient> api;
};

TEST_F(ServicesApi, RemoteConfigNeedsTheKeyAndFollowsTheOperatorsFileOnSighup) {
    EXPECT_EQ(api->Send("GET", "/v1/config", "", "").status, 401);
    EXPECT_EQ(api->Send("GET", "/v1/config", "", api->Basic("wrongkey99")).status, 401);
    Reply r = api->Send("GET", "/v1/config", "", api->Basic(kKey));
    ASSERT_EQ(r.status, 200);
    EXPECT_EQ(r.body["values"]["rate_screen_show_1_moves_android"], 6);

    // The temporary stream is destroyed at the end of the statement, which flushes and closes the
    // file. The signal on the next line therefore never meets a half-written file.
    std::ofstream(dir + "/remote-config.json", std::ios::trunc) << R"({"rate_screen_show_1_moves_android": 9})";
    ASSERT_EQ(kill(server->Pid(), SIGHUP), 0);
    // kill returns once the signal is sent, not once it is handled, and the server gives no sign
    // of having reloaded. A request sent at once could still read 6.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(api->Send("GET", "/v1/config", "", api->Basic(kKey)).body["values"]["rate_screen_show_1_moves_android"], 9);
    // A damaged file keeps the values read before.
    std::ofstream(dir + "/remote-config.json", std::ios::trunc) << "{ oops";
    ASSERT_EQ(kill(server->Pid(), SIGHUP), 0);
    // Here the wait keeps the check honest: the expected 9 is also the value from before the
    // signal, so an early request would pass without the damaged file having been read.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(api->Send("GET", "/v1/config", "", api->Basic(kKey)).body["values"]["rate_screen_show_1_moves_android"], 9);
}

TEST_F(ServicesApi, EventsAreStoredOncePerInstallAndSequenceInOrder) {
    // In nlohmann's braces a list of pairs that each begin with a string becomes an object, and
    // other lists become arrays. The second and third events leave out time, and the third also
    // params, so the 200 shows that both are optional.
    json batch = {{"install", "inst-1"},
                  {"events", {{{"seq", 1}, {"name", "c_LevelStart_1"}, {"params", json::object()}, {"time", "2026-12-24T10:00:00"}},
                              {{"seq", 2}, {"name", "ad_impression"}, {"params", {{"value", 0.0123}, {"currency", "USD"}}}},
                              {{"seq", 3}, {"name", "attribution"}, {"channel", "attribution"}}}}};
    Reply first = Events(batch);
    ASSERT_EQ(first.status, 200) << first.raw;
    EXPECT_EQ(first.body["acked"], 3);
    EXPECT_EQ(first.body["stored"], 3);
    Reply again = Events(batch);  // a retry after a lost reply
    EXPECT_EQ(again.body["acked"], 3);
    EXPECT_EQ(again.body["stored"], 0);
    EXPECT_EQ(Events(batch, "wrongkey99").status, 401);

    // The rows are read straight from the server's database file, so the test checks what was
    // stored and not just what the reply claims. Three rows after two accepted sends confirm that
    // the retry added none.
    Storage storage(dir + "/lexorra.db", 1);
    auto stored = storage.Events("inst-1");
    ASSERT_EQ(stored.size(), 3u);
    EXPECT_EQ(stored[0].name, "c_LevelStart_1");
    // Params come back as JSON text, hence the parse. nlohmann writes a double so that it reads
    // back as the same value, so the exact comparison holds.
    EXPECT_EQ(json::parse(stored[1].params)["value"], 0.0123);
    EXPECT_EQ(stored[2].channel, "attribution");
}

TEST_F(ServicesApi, MalformedEventBatchesAreRefusedWhole) {
    // Each case breaks the rules at one point, so a 400 can be traced to it. The pair of events
    // with a good first and a bad second tests that nothing is stored up to the error. The number
    // 18446744073709551615 is 2^64 - 1, which would become -1 if it were narrowed to a signed
    // 64-bit integer.
    const json cases[] = {
        {{"install", ""}, {"events", json::array()}},
        {{"install", "bad id!"}, {"events", json::array()}},
        {{"install", "ok"}, {"events", "x"}},
        {{"install", "ok"}, {"events", {{{"seq", 0}, {"name", "c"}}}}},
        {{"install", "ok"}, {"events", {{{"seq", 1}, {"name", ""}}}}},
        {{"install", "ok"}, {"events", {{{"seq", 1}, {"name", "c\n"}}}}},
        {{"install", "ok"}, {"events", {{{"seq", 1}, {"name", "c"}, {"params", "text"}}}}},
        {{"install", "ok"}, {"events", {{{"seq", 1}, {"name", "c"}}, {{"seq", 2}, {"name", 5}}}}},
        {{"install", "ok'); DROP TABLE analytics_events; --"}, {"events", json::array()}},
        // Every field of another type is a 400 (a 'time' that was not text once gave a 500).
        {{"install", 7}, {"events", json::array()}},
        {{"install", "ok"}, {"events", {{{"seq", 1}, {"name", "c"}, {"time", 5}}}}},
        {{"install", "ok"}, {"events", {{{"seq", 1}, {"name", "c"}, {"time", {{"t", 1}}}}}}},
        {{"install", "ok"}, {"events", {{{"seq", 1}, {"name", "c"}, {"channel", false}}}}},
        {{"install", "ok"}, {"events", {{{"seq", "1"}, {"name", "c"}}}}},
        {{"install", "ok"}, {"events", {{{"seq", 1.5}, {"name", "c"}}}}},
        {{"install", "ok"}, {"events", {{{"seq", 18446744073709551615ULL}, {"name", "c"}}}}},
        {{"install", "ok"}, {"events", {"not an object"}}},
    };
    for (const auto& c : cases) EXPECT_EQ(Events(c).status, 400) << c.dump();
    EXPECT_TRUE(Storage(dir + "/lexorra.db", 1).Events("ok").empty());
    EXPECT_EQ(Events({{"install", "ok"}, {"events", {{{"seq", 1}, {"name", "c"}}}}}).status, 200);  // the table stands
}

TEST_F(ServicesApi, EventQuotasPerInstallAndAddressAnswer429WithRetryAfter) {
    // The 200 sequence numbers run on from first, so a's second batch, starting at 201, holds new
    // events and not repeats of 1 to 200.
    auto batch = [](const std::string& install, int first) {
        json events = json::array();
        for (int i = 0; i < 200; ++i) events.push_back({{"seq", first + i}, {"name", "c_tap"}});
        return json{{"install", install}, {"events", events}}.dump();
    };
    // Steps that expect 200 leave out the two retry bounds, which are then zero and not looked at.
    struct Step {
        std::string install;
        int first, status;
        long long retryAtLeast, retryAtMost;  // the Retry-After a 429 carries
    };
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<Step> steps;
    };
    // At 0.2 a second, ten minutes give 120 events, less than a batch, so the burst is raised to
    // 200. In the day case the address stands at 200, 400 and 600 after a, b and c, and d would
    // make it 800, over 700. Had a's refused batch counted, c would already have reached 800. The
    // lower bounds of 999 and 199 allow for time that passes between two requests.
    const std::vector<Case> cases = {
        // Bursts are ten minutes' worth, never less than a batch: at 0.2 a second a's second
        // batch waits 1 000 s for its 200 events; another install is not held back.
        {"per install, a second", {"--install-events-per-second", "0.2"},
         {{"a", 1, 200}, {"a", 201, 429, 999, 1000}, {"b", 1, 200}}},
        // A refused batch is not counted: b and c fit under the address's day after a's refusal.
        {"per day", {"--install-events-per-day", "300", "--address-events-per-day", "700"},
         {{"a", 1, 200}, {"a", 201, 429, 1, 86400}, {"b", 1, 200}, {"c", 1, 200}, {"d", 1, 429, 1, 86400}}},
        // A burst of 300: b's batch lacks 100 events, 200 s at 0.5 a second.
        {"per address, a second", {"--address-events-per-second", "0.5"}, {{"a", 1, 200}, {"b", 1, 429, 199, 200}}},
    };
    int serial = 0;
    for (const auto& c : cases) {
        std::vector<std::string> args = {"--server-key", kKey};
        args.insert(args.end(), c.args.begin(), c.args.end());
        // A new folder for each case means a new database, so neither used quota nor stored
        // sequence numbers carry over. It lies inside dir, and TearDown removes it too.
        ServerProcess quota(dir + "/quota-" + std::to_string(++serial), args);
        ASSERT_GT(quota.port, 0) << quota.Log();
        ApiClient client(quota.port, kKey);
        for (const auto& step : c.steps) {
            auto r = client.Http().Post("/v1/events", {{"Authorization", client.Basic(kKey)}},
                                        batch(step.install, step.first), "application/json");
            ASSERT_TRUE(r) << c.what;
            EXPECT_EQ(r->status, step.status) << c.what << ", install " << step.install << ": " << r->body;
            if (step.status != 429) continue;
            EXPECT_NE(r->body.find("rate_limited"), std::string::npos);
            const std::string after = r->get_header_value("Retry-After");
            // A missing header counts as 0 and fails the lower bound of at least 1, where stoll
            // would throw on the empty text.
            const long long retry = after.empty() ? 0 : std::stoll(after);
            EXPECT_GE(retry, step.retryAtLeast) << c.what;
            EXPECT_LE(retry, step.retryAtMost) << c.what;
        }
    }
}

TEST_F(ServicesApi, GeoLooksUpTheClientOrTheTrustedProxysClient) {
    // No key is sent, and the lookup must answer all the same.
    Reply local = api->Send("GET", "/v1/geo", "", "");
    ASSERT_EQ(local.status, 200);
    EXPECT_EQ(local.body["country"], "unknown");  // a loopback address is nowhere
    EXPECT_EQ(local.body["region"], "unknown");
    // The lookups below need the machine's own country database. The loopback checks above do not,
    // so they come before the skip.
    if (!std::filesystem::exists("/usr/share/GeoIP/GeoIP.dat")) GTEST_SKIP() << "no GeoIP country database";
    auto via = [&](const std::string& forwarded) {
        httplib::Headers h{{"X-Forwarded-For", forwarded}};
        auto r = api->Http().Get("/v1/geo", h);
        return r ? json::parse(r->body)["country"].get<std::string>() : std::string("no reply");
    };
    EXPECT_EQ(via("81.2.69.160"), "GB");
    EXPECT_EQ(via("10.0.0.1, 8.8.8.8"), "US");   // the address the proxy itself saw
    EXPECT_EQ(via("not-an-address"), "unknown");  // ignored: the peer's own address is used
}

TEST_F(ServicesApi, PromotionFilesAreServedFromTheirFolderOnly) {
    auto r = api->Http().Get("/cross/android/lexorra.txt");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "1\nWord Garden\ncom.example.garden\ngarden.gif\n");
    // %2e%2e is ".." in percent-encoding, so both spellings of the climb are tried. The missing
    // file lies in a folder that does exist.
    for (const char* path : {"/cross/../secret.txt", "/cross/%2e%2e/secret.txt", "/cross/android/../../secret.txt",
                             "/cross/video/missing.gif"}) {
        auto bad = api->Http().Get(path);
        ASSERT_TRUE(bad) << path;
        EXPECT_NE(bad->status, 200) << path;
        // Checked apart from the status, so the secret's text is caught even in an error reply.
        EXPECT_EQ(bad->body.find("not for clients"), std::string::npos) << path;
    }
}

}  // namespace
