// The promotion catalogue, its clips and the other-games screen.
#include "LocalHttpServer.h"
#include "ShellTestSupport.h"

#include <fstream>

#include "platform/ClipPlayer.h"
#include "platform/Http.h"
#include "platform/Image.h"
#include "platform/Paths.h"
#include "platform/UrlOpener.h"
#include "screens/promo/CrossPromoController.h"
#include "screens/promo/OtherGamesMenuController.h"
#include "services/AnalyticsManager.h"

namespace lx::test {
namespace {

// Serves both as the body of the downloadable clip and as the file that the clip player opens.
const std::string kClip = std::string(LEXORRA_SOURCE_DIR) + "/server/promo/video/lexorra-rainbow.gif";


class CrossPromoTest : public DataFolderScene {
protected:
    void SetUp() override {
        DataFolderScene::SetUp();
        UrlOpener::SetRecordOnly(true);
        UrlOpener::ClearRecord();
    }
    void TearDown() override {
        UrlOpener::ClearRecord();
        DataFolderScene::TearDown();
    }
    // The component does its Start work in the next Frame. Tests that call ParseCatalogue right
    // away, without a frame, therefore work on their own text and not on a fetched catalogue.
    CrossPromoController* Controller() {
        Node* n = Scene::Root().CreateChild("Promo");
        return n->AddComponent<CrossPromoController>();
    }
    // Waits in real time, because the requests run against a real local server; the short sleep
    // keeps the loop from spinning. It returns without a word when the time is up, so callers have
    // to check the state themselves.
    void RunUntil(const std::function<bool()>& done, double seconds = 5) {
        auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
        while (!done() && std::chrono::steady_clock::now() < until) {
            Frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(CrossPromoTest, CatalogueParsingAndRotation) {
    CrossPromoController* c = Controller();
    // The first line has to be a number. After a refused catalogue nothing is loaded, and
    // GetShowIndex still answers 0 instead of failing on empty lists.
    EXPECT_FALSE(c->ParseCatalogue("three\nA\na.b\na.gif\n", true));
    EXPECT_FALSE(c->Loaded());
    EXPECT_EQ(c->GetShowIndex(), 0);

    // After the count, a game takes three lines: name, id and clip. Line endings may be mixed.
    // Blank lines are gone before the grouping, so Gamma's empty id is filled by c.gif and its
    // clip slot by the extra line.
    ASSERT_TRUE(c->ParseCatalogue("3\r\nAlpha\r\ncom.a\r\na.gif\r\n\r\nBeta\ncom.b\nb.gif\nGamma\n\nc.gif\nextra line\n", true));
    EXPECT_EQ(c->Names, (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
    EXPECT_EQ(c->AndroidAppBundleID, (std::vector<std::string>{"com.a", "com.b", "c.gif"}));  // empty lines drop out
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) shown.push_back(c->GetShowIndex());
    // The index moves on before it is returned and wraps at three games, so the first one shown is
    // 1 and not 0.
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 0, 1}));
}

TEST_F(CrossPromoTest, ClipNamesThatAreNotPlainFileNamesAreRefused) {
    CrossPromoController* c = Controller();
    LogCapture log;
    ASSERT_TRUE(c->ParseCatalogue("4\nA\nid\n../../preferences.json\nB\nid\n/etc/passwd\nC\nid\n.hidden\nD\nid\nok-clip_1.gif\n", true));
    // A refused clip name leaves an empty path but keeps its game, so that the lists stay aligned
    // by index.
    ASSERT_EQ(c->VideoClipLocalURL.size(), 4u);
    EXPECT_EQ(c->VideoClipLocalURL[0], "");
    EXPECT_EQ(c->VideoClipLocalURL[1], "");
    EXPECT_EQ(c->VideoClipLocalURL[2], "");
    EXPECT_EQ(c->VideoClipLocalURL[3], dir / "promo/ok-clip_1.gif");
    EXPECT_TRUE(log.AnyErrorContaining("refused"));
    // A catalogue promising more games than it lists keeps the complete ones.
    ASSERT_TRUE(c->ParseCatalogue("5\nA\nid\na.gif\nB\n", true));
    EXPECT_EQ(c->Names.size(), 1u);
}

TEST_F(CrossPromoTest, ClipsAreDownloadedOnceAndOnlyWhenTheyAreClips) {
    LocalHttpServer srv;
    int clipRequests = 0;
    const std::string gif = ReadAll(kClip);
    // Guards the test itself: an unreadable clip would make the comparison with the download
    // meaningless.
    ASSERT_GT(gif.size(), 100u);
    srv.server.Get("/cross/android/lexorra.txt", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("2\nGood\ncom.good\ngood.gif\nBad\ncom.bad\nbad.gif\n", "text/plain");
    });
    srv.server.Get("/cross/video/good.gif", [&](const httplib::Request&, httplib::Response& res) {
        ++clipRequests;
        res.set_content(gif, "image/gif");
    });
    // The reply claims to be image/gif while its body is a script, so the declared type alone must
    // not decide whether the file is kept.
    srv.server.Get("/cross/video/bad.gif", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("#!/bin/sh\necho not a picture\n", "image/gif");
    });
    srv.Start();
    Config::LoadFromJson({{"promotion", {{"host", "127.0.0.1:" + std::to_string(srv.port)}}}});
    for (int run = 0; run < 2; ++run) {
        CrossPromoController* c = Controller();
        Frame();  // Start: https fails against the plain server, then plain http
        // In the second run good.gif is already on disk, so the file alone proves nothing; the
        // catalogue must be loaded and the requests finished as well. The extra second below
        // leaves room for a needless second download to show in the count.
        RunUntil([&] { return c->Loaded() && Http::InFlight() == 0 && std::filesystem::exists(dir / "promo/good.gif"); });
        RunFor(1);
        ASSERT_TRUE(c->Loaded());
        c->GetNode()->Destroy();
        Frame();
    }
    EXPECT_EQ(clipRequests, 1);
    EXPECT_EQ(ReadAll(dir / "promo/good.gif"), gif);
    EXPECT_FALSE(std::filesystem::exists(dir / "promo/bad.gif"));
}

TEST_F(CrossPromoTest, TheClipPlayerRunsTheGifFramesAtTheirDelays) {
    Node* n = Scene::Root().CreateChild("Clip");
    auto* image = n->AddComponent<Image>();
    auto* player = n->AddComponent<ClipPlayer>();
    player->url = dir / "missing.gif";
    EXPECT_FALSE(player->Prepare());
    player->url = kClip;
    ASSERT_TRUE(player->Prepare());
    EXPECT_GT(player->FrameCount(), 3u);
    player->Play();
    // Keeps the first picture, because playing replaces the image's sprite. At 0.2 s the first
    // frame still stands; at 0.4 s its 0.3 s are over and the second is shown.
    auto first = image->sprite;
    ASSERT_NE(first, nullptr);
    RunFor(0.2f);
    EXPECT_EQ(player->CurrentFrame(), 0);  // frames of 0.3 s
    RunFor(0.2f);
    EXPECT_EQ(player->CurrentFrame(), 1);
    EXPECT_NE(image->sprite, first);
}

TEST_F(CrossPromoTest, OtherGamesOpensTheStorePageAndReportsTheGame) {
    Config::LoadFromJson({{"otherGames", {{{"tag", "WordGarden"}, {"name", "Word Garden"}, {"icon", "🌻"}, {"link", "https://store.example/details?id=com.x"}},
                                          {{"tag", "NoLink"}, {"name", "No Link"}}}}});
    Node* screen = Layout::Instantiate("OtherGamesMenu", &Scene::Root());
    ASSERT_NE(screen, nullptr);
    auto* c = screen->GetComponent<OtherGamesMenuController>();
    ASSERT_NE(c, nullptr);
    EXPECT_TRUE(screen->FindDeep("Game_1")->ActiveSelf());
    EXPECT_FALSE(screen->FindDeep("Game_3")->ActiveSelf());  // only the configured games
    c->OnClick_PlayNow(0);
    // The second game has no link: the click is still reported as an event, but no page is opened.
    c->OnClick_PlayNow(1);
    EXPECT_EQ(UrlOpener::Opened(), std::vector<std::string>{"https://store.example/details?id=com.x"});
    std::ifstream in(dir / "events.jsonl");
    std::vector<std::string> names;
    for (std::string line; std::getline(in, line);) names.push_back(nlohmann::json::parse(line)["name"]);
    EXPECT_EQ(names, (std::vector<std::string>{"c_OtherGames_WordGarden", "c_OtherGames_NoLink"}));
}

}  // namespace
}  // namespace lx::test
