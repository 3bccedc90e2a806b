// The analytics facade's event file and the remote-configuration defaults.
#include "LocalHttpServer.h"
#include "ShellTestSupport.h"

#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>

#include "services/AnalyticsManager.h"
#include "services/PushMessagingManager.h"
#include "services/RemoteConfigController.h"
#include "services/SocialSdkManager.h"
#include "platform/App.h"

namespace lx::test {
namespace {

// A line that is not valid JSON makes parse throw and fails the test. A file that does not exist
// gives an empty list, the same as an empty file.
std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

// Points the static services at a temporary folder for each test and resets them afterwards, as
// their state would otherwise carry over into the next test. The folder is a member, so it still
// exists while TearDown runs.
class ServicesTest : public ShellScene {
protected:
    void SetUp() override {
        ShellScene::SetUp();
        AnalyticsManager::SetEventsFile(dir / "events.jsonl");
        RemoteConfigController::ResetRemoteValues();
    }
    void TearDown() override {
        AnalyticsManager::SetEventsFile("");
        RemoteConfigController::ResetRemoteValues();
        ShellScene::TearDown();
    }
    TempDir dir;
    // Starts the two services as the main scene does and runs frames until the fetch has ended.
    void StartServicesAndFetch() {
        // Initialized is static, so listeners from an earlier test could still be attached. They
        // are removed before the components are added, which keeps any listener these attach.
        AnalyticsManager::Initialized.RemoveAllListeners();
        Node* first = Scene::Root().CreateChild("RemoteConfig");
        auto* rc = first->AddComponent<RemoteConfigController>();
        EXPECT_EQ(RemoteConfigController::instance(), rc);
        // A second controller (a reloaded scene) removes itself.
        Node* second = Scene::Root().CreateChild("RemoteConfig2");
        second->AddComponent<RemoteConfigController>();
        EXPECT_TRUE(second->IsPendingDestroy());
        EXPECT_EQ(RemoteConfigController::instance(), rc);
        // Emptied to serve as the end signal: the links are filled in whether the fetch succeeds
        // or fails, and the loop below waits for that.
        RemoteConfigController::SocialMediaUrls = nlohmann::json::object();
        Scene::Root().CreateChild("Analytics")->AddComponent<AnalyticsManager>();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // The limit uses real time, because the answer comes over a real local connection while
        // the frames run on test time. If it passes, the loop just ends and the caller's checks
        // fail.
        while (RemoteConfigController::SocialMediaUrls.empty() && std::chrono::steady_clock::now() < until) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(ServicesTest, EachEventIsOneJsonLine) {
    AnalyticsManager::LogEvent("c_LevelStart_1");
    AnalyticsManager::LogAdImpression("house", "HouseVideo", "rewarded-main", "REWARDED", 0.0123);
    AnalyticsManager::TrackAttributionEvent("a1b2c3");
    auto lines = ReadLines(dir / "events.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (nlohmann::json{{"name", "c_LevelStart_1"}, {"params", nlohmann::json::object()},
                                       {"time", "2026-12-23T10:00:00"}, {"seq", 1}}));
    // The sequence number runs on across the kinds of event: plain, ad impression and attribution
    // share one count.
    EXPECT_EQ(lines[2]["seq"], 3);
    EXPECT_EQ(lines[1]["name"], "ad_impression");
    // Exact comparison of a fraction works here because the JSON library writes doubles with
    // enough digits to read back the same value.
    EXPECT_EQ(lines[1]["params"]["value"], 0.0123);
    EXPECT_EQ(lines[1]["params"]["currency"], "USD");
    EXPECT_EQ(lines[1]["params"]["ad_source"], "HouseVideo");
    EXPECT_EQ(lines[2]["name"], "attribution");
    EXPECT_EQ(lines[2]["params"]["token"], "a1b2c3");
}

TEST_F(ServicesTest, AnUnwritableEventFileIsLoggedNotThrown) {
    // The parent folders do not exist, so the file cannot be opened. An exception from LogEvent
    // would fail the test by itself.
    AnalyticsManager::SetEventsFile(dir / "no/such/folder/events.jsonl");
    LogCapture log;
    AnalyticsManager::LogEvent("c_rewarded_shop");
    EXPECT_TRUE(log.AnyErrorContaining("events.jsonl"));
}

TEST_F(ServicesTest, RemoteConfigServesBuiltInDefaultsAndActivatedValues) {
    EXPECT_EQ(RemoteConfigController::RequiredMoveCountToRateScreenForFirstTime(), 4);
    EXPECT_EQ(RemoteConfigController::RequiredMoveCountToRateScreenForSecondTime(), 15);
    EXPECT_EQ(RemoteConfigController::RequiredMoveCountToRateScreenForThirdTime(), 30);
    EXPECT_EQ(nlohmann::json::parse(RemoteConfigController::GetShareLevelEndRules())["ShareAnyXLevels"], 10);
    // A value set at run time wins over the built-in one at the next read, so 4 becomes 6 without
    // a fetch.
    RemoteConfigController::SetRemoteValue(RemoteConfigController::RATE_SCREEN_SHOW_1_MOVES_ANDROID, 6LL);
    EXPECT_EQ(RemoteConfigController::RequiredMoveCountToRateScreenForFirstTime(), 6);
}

TEST_F(ServicesTest, RemoteValuesFromTheServerAreActivatedAndBadLinksFallBack) {
    LocalHttpServer srv;
    std::string auth;
    // The reply mixes three forms: a plain number, rules sent as an object, and link rules sent as
    // text that does not parse. The object must come back from GetShareLevelEndRules as JSON text,
    // while the broken text must leave the built-in links in use.
    srv.server.Get("/v1/config", [&](const httplib::Request& req, httplib::Response& res) {
        auth = req.get_header_value("Authorization");
        res.set_content(R"({"values": {"rate_screen_show_1_moves_android": 6,
                                       "share_level_end_rules": {"enabled": false},
                                       "social_media_url_rules": "{not json"}})", "application/json");
    });
    srv.Start();
    Config::LoadFromJson({{"remoteConfig", {{"endpoint", srv.Url("/v1/config")}}}, {"backend", {{"serverKey", "k3y"}}}});
    StartServicesAndFetch();
    // HTTP Basic joins user and password with a colon before the base64 step; here the key is the
    // user and the password is empty.
    EXPECT_EQ(auth, "Basic azN5Og==");  // "k3y:"
    EXPECT_EQ(RemoteConfigController::RequiredMoveCountToRateScreenForFirstTime(), 6);
    // The server sent no value for the second count, so its default stays although the first was
    // replaced: the fallback works per key.
    EXPECT_EQ(RemoteConfigController::RequiredMoveCountToRateScreenForSecondTime(), 15);
    EXPECT_EQ(nlohmann::json::parse(RemoteConfigController::GetShareLevelEndRules())["enabled"], false);
    ASSERT_TRUE(RemoteConfigController::SocialMediaUrls.is_object());
    EXPECT_EQ(RemoteConfigController::SocialMediaUrls.size(), 8u);  // the built-in links
}

TEST_F(ServicesTest, QueuedEventsReachTheServerInOrderOnceEvenAfterAnOutage) {
    LocalHttpServer srv;
    // Guards stored and down, which the handler uses on a server thread while the test body uses
    // them on its own.
    std::mutex m;
    std::vector<std::pair<std::string, int64_t>> stored;  // what a server keeping one per (install, seq) holds
    bool down = true;
    srv.server.Post("/v1/events", [&](const httplib::Request& req, httplib::Response& res) {
        std::lock_guard<std::mutex> lock(m);
        // Refuses before reading the body, so nothing is stored or acknowledged and the client has
        // to keep its events.
        if (down) { res.status = 503; return; }
        auto body = nlohmann::json::parse(req.body);
        int64_t last = 0;
        for (auto& e : body["events"]) {
            int64_t seq = e["seq"];
            // Takes only numbers above the last one stored, so a batch sent twice adds nothing. If
            // 100 were the last and 51 to 150 arrived, 101 to 150 would be added and 150
            // acknowledged.
            if (stored.empty() || seq > stored.back().second) stored.emplace_back(e["name"], seq);
            last = seq;
        }
        res.set_content(nlohmann::json{{"acked", last}}.dump(), "application/json");
    });
    srv.Start();
    Config::LoadFromJson({{"analytics", {{"endpoint", srv.Url("/v1/events")}}}});
    AnalyticsManager::Initialized.RemoveAllListeners();
    Scene::Root().CreateChild("Analytics")->AddComponent<AnalyticsManager>();
    Frame();
    for (int i = 1; i <= 150; ++i) AnalyticsManager::LogEvent("c_e" + std::to_string(i));
    // Runs 60 frames for each second of test time but sleeps only 5 ms of real time per 60 frames.
    // 30 seconds are 1800 frames and about 150 ms of sleep, enough for the server thread to get
    // its turns.
    auto run = [&](double seconds) {
        for (int i = 0, n = int(seconds * 60); i < n; ++i) {
            Frame();
            if (i % 60 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    };
    run(30);  // refused: everything stays queued
    EXPECT_EQ(AnalyticsManager::Queue().Size(), 150u);
    { std::lock_guard<std::mutex> lock(m); down = false; }
    // Limits the wait in real time, so a queue that does not drain ends in the failed size check
    // below and not in an endless loop.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (AnalyticsManager::Queue().Size() && std::chrono::steady_clock::now() < until) run(5);
    std::lock_guard<std::mutex> lock(m);
    ASSERT_EQ(stored.size(), 150u);
    for (size_t i = 0; i < stored.size(); ++i) EXPECT_EQ(stored[i].first, "c_e" + std::to_string(i + 1));
    // With an endpoint set, the events go through the queue and leave no lines in the local file.
    EXPECT_EQ(ReadLines(dir / "events.jsonl").size(), 0u);
}

TEST_F(ServicesTest, SocialAndPushLayersLogWithoutTheToken) {
    LogCapture log;
    // The count is static and may already be above zero from other tests, so only the difference
    // is checked.
    int before = SocialSdkManager::Activations();
    Scene::Root().CreateChild("Social")->AddComponent<SocialSdkManager>();
    Scene::Root().CreateChild("Push")->AddComponent<PushMessagingManager>();
    Scene::Root().CreateChild("Analytics")->AddComponent<AnalyticsManager>();
    Frame();
    EXPECT_EQ(SocialSdkManager::Activations(), before + 1);
    App::Instance().applicationPause.Invoke(true);
    App::Instance().applicationPause.Invoke(false);
    EXPECT_EQ(log.Count("Game paused"), 1);
    EXPECT_EQ(log.Count("Game resumed"), 1);
    PushMessagingManager::TokenReceived.Invoke("secret-device-token");
    PushMessagingManager::MessageReceived.Invoke("news@lexorra");
    EXPECT_EQ(log.Count("Received Registration Token: "), 1);
    EXPECT_EQ(log.Count("Received a new message from: news@lexorra"), 1);
    // The log may say that a token arrived but must not contain it, so every captured line is
    // searched and not just the registration message.
    for (auto& [level, line] : log.lines) EXPECT_EQ(line.find("secret-device-token"), std::string::npos);
}

TEST_F(ServicesTest, OfflineTheDefaultsStay) {
    LocalHttpServer srv;
    srv.server.Get("/v1/config", [](const httplib::Request&, httplib::Response& res) { res.status = 503; });
    srv.Start();
    Config::LoadFromJson({{"remoteConfig", {{"endpoint", srv.Url("/v1/config")}}}});
    LogCapture log;
    // The 503 reply ends the fetch as a failure, which still fills in the links; that is what lets
    // this call return before its time limit.
    StartServicesAndFetch();
    EXPECT_EQ(log.Count("Fetch encountered an error."), 1);
    EXPECT_EQ(log.Count("Fetch failed for unknown reason"), 1);
    EXPECT_EQ(RemoteConfigController::RequiredMoveCountToRateScreenForFirstTime(), 4);
    EXPECT_EQ(RemoteConfigController::SocialMediaUrls.size(), 8u);
    EXPECT_TRUE(RemoteConfigController::SocialMediaUrls.contains("instagram_web_url"));
}

}  // namespace
}  // namespace lx::test
