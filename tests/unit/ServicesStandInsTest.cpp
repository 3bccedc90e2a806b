// The analytics facade's event file and the remote-configuration defaults.
#include "ShellTestSupport.h"

#include <fstream>

#include "services/AnalyticsManager.h"
#include "services/RemoteConfigController.h"

namespace lx::test {
namespace {

std::vector<nlohmann::json> ReadLines(const std::string& path) {
    std::vector<nlohmann::json> out;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line));
    return out;
}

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
};

TEST_F(ServicesTest, EachEventIsOneJsonLine) {
    AnalyticsManager::LogEvent("c_LevelStart_1");
    AnalyticsManager::LogAdImpression("house", "HouseVideo", "rewarded-main", "REWARDED", 0.0123);
    AnalyticsManager::TrackAttributionEvent("a1b2c3");
    auto lines = ReadLines(dir / "events.jsonl");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], (nlohmann::json{{"name", "c_LevelStart_1"}, {"params", nlohmann::json::object()},
                                       {"time", "2026-12-23T10:00:00"}}));
    EXPECT_EQ(lines[1]["name"], "ad_impression");
    EXPECT_EQ(lines[1]["params"]["value"], 0.0123);
    EXPECT_EQ(lines[1]["params"]["currency"], "USD");
    EXPECT_EQ(lines[1]["params"]["ad_source"], "HouseVideo");
    EXPECT_EQ(lines[2]["name"], "attribution");
    EXPECT_EQ(lines[2]["params"]["token"], "a1b2c3");
}

TEST_F(ServicesTest, AnUnwritableEventFileIsLoggedNotThrown) {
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
    RemoteConfigController::SetRemoteValue(RemoteConfigController::RATE_SCREEN_SHOW_1_MOVES_ANDROID, 6LL);
    EXPECT_EQ(RemoteConfigController::RequiredMoveCountToRateScreenForFirstTime(), 6);
}

TEST_F(ServicesTest, LinksAfterTheFetchAndBadRemoteLinksFallBack) {
    RemoteConfigController::SetRemoteValue(RemoteConfigController::SOCIAL_MEDIA_URL_KEY, std::string("{not json"));
    AnalyticsManager::Initialized.RemoveAllListeners();
    Node* first = Scene::Root().CreateChild("RemoteConfig");
    auto* rc = first->AddComponent<RemoteConfigController>();
    EXPECT_EQ(RemoteConfigController::instance(), rc);
    // A second controller (a reloaded scene) removes itself.
    Node* second = Scene::Root().CreateChild("RemoteConfig2");
    second->AddComponent<RemoteConfigController>();
    EXPECT_TRUE(second->IsPendingDestroy());
    EXPECT_EQ(RemoteConfigController::instance(), rc);
    Node* analytics = Scene::Root().CreateChild("Analytics");
    analytics->AddComponent<AnalyticsManager>();
    Frame();  // analytics ready -> fetch -> links from the defaults
    ASSERT_TRUE(RemoteConfigController::SocialMediaUrls.is_object());
    EXPECT_EQ(RemoteConfigController::SocialMediaUrls.size(), 8u);
    EXPECT_TRUE(RemoteConfigController::SocialMediaUrls.contains("instagram_web_url"));
}

}  // namespace
}  // namespace lx::test
