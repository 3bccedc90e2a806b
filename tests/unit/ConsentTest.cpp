// Who is asked for consent, what the panel sends, and that a settled player is never looked up.
#include "LocalHttpServer.h"
#include "ShellTestSupport.h"

#include <fstream>

#include "platform/Button.h"
#include "platform/Http.h"
#include "platform/Text.h"
#include "platform/UrlOpener.h"
#include "screens/promo/GDPRManager.h"
#include "screens/promo/GdprScript.h"
#include "screens/promo/GdprTermsAndPrivacyLinkScript.h"
#include "services/AnalyticsManager.h"

namespace lx::test {
namespace {

// The events file and the UrlOpener record are the two places where the tests read back what the
// panel did. Both settings outlive a test, so TearDown empties the record and drops the events
// file path.
class ConsentTest : public ShellScene {
protected:
    void SetUp() override {
        ShellScene::SetUp();
        Layout::SetDirectory("");  // the shipped consent panel
        AnalyticsManager::SetEventsFile(dir / "events.jsonl");
        UrlOpener::SetRecordOnly(true);
        UrlOpener::ClearRecord();
    }
    void TearDown() override {
        AnalyticsManager::SetEventsFile("");
        UrlOpener::ClearRecord();
        ShellScene::TearDown();
    }
    // Parses the events file afresh on each call, one JSON object per line, and returns the names
    // in the order they were written. A file that does not exist yet yields an empty list, because
    // the first getline fails.
    std::vector<std::string> EventNames() {
        std::vector<std::string> out;
        std::ifstream in(dir / "events.jsonl");
        for (std::string line; std::getline(in, line);) out.push_back(nlohmann::json::parse(line)["name"]);
        return out;
    }
    TempDir dir;
};

TEST_F(ConsentTest, RegionDecidesBetweenThePanelSettledAtOnceAndAskingAgain) {
    // Panel shows the panel and stores nothing yet, Settled stores 1 without a panel, and AskAgain
    // does neither, which leaves the player undecided.
    enum Outcome { Panel, Settled, AskAgain };
    struct Case { nlohmann::json reply; Outcome outcome; const char* code; };
    const Case cases[] = {
        {{{"country", "GB"}, {"region", "England"}}, Panel, ""},
        {{{"country", "DE"}}, Panel, ""},
        {{{"country", "EU"}, {"region", "unknown"}}, Panel, ""},  // registered to the Union as a whole
        {{{"country", "US"}, {"region", "California"}}, Panel, "_US_Ca"},
        {{{"country", "US"}, {"region", "Texas"}}, Settled, ""},
        // The state decides and the lookup cannot name it (no city database): ask.
        {{{"country", "US"}, {"region", "unknown"}}, Panel, "_US"},
        {{{"country", "US"}}, Panel, "_US"},
        {{{"country", "US"}, {"region", nullptr}}, Panel, "_US"},
        {{{"country", "gb"}}, Settled, ""},  // membership is exact
        {{{"country", "JP"}, {"region", "unknown"}}, Settled, ""},  // no region rule there
        // Nowhere known: nothing is settled; the next start looks again.
        {{{"region", "California"}}, AskAgain, ""},
        {{{"country", "unknown"}, {"region", "unknown"}}, AskAgain, ""},
        {{{"country", 49}}, AskAgain, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.dump());
        // A settled case leaves 1 behind, and the key has to be absent again for the next case to
        // start undecided.
        GlobalData::Prefs().DeleteKey(GDPRManager::ControlKey);
        GDPRManager::MakeGdprTrans(c.reply);
        GdprScript* panel = GdprScript::Instance();
        EXPECT_EQ(panel != nullptr, c.outcome == Panel);
        EXPECT_EQ(GlobalData::Prefs().GetInt(GDPRManager::ControlKey, 0), c.outcome == Settled ? 1 : 0);
        // GetInt falls back to 0, so it cannot tell a missing key from a stored 0. HasKey proves
        // that nothing was written while the question is open.
        EXPECT_EQ(GlobalData::Prefs().HasKey(GDPRManager::ControlKey), c.outcome == Settled);
        if (panel) {
            EXPECT_EQ(panel->ipCountryCode, c.code);
            // The panel has to be gone before the next turn, or a Settled or AskAgain case would
            // find this one through Instance().
            panel->GetNode()->Destroy();
            Frame();
        }
    }
}

TEST_F(ConsentTest, AnAcceptWithinTwoSecondsStillCountsTheOpeningFirst) {
    GDPRManager::MakeGdprTrans({{"country", "FR"}});
    GdprScript* panel = GdprScript::Instance();
    ASSERT_NE(panel, nullptr);
    RunFor(1.0f);
    panel->AcceptAndContinue();
    Frame();
    // One second has passed at the accept, so these two carry the clock beyond the two-second
    // mark. An opening report still pending would then show up as a second c_open_consent.
    RunFor(2.0f);
    EXPECT_EQ(EventNames(), (std::vector<std::string>{"c_open_consent", "c_allow_consent"}));
}

TEST_F(ConsentTest, ThePanelReportsItsOpeningAcceptsAndOpensItsLinks) {
    Config::LoadFromJson({{"links", {{"termsOfService", "https://example.org/terms"}, {"privacyPolicy", "https://example.org/privacy"}}}});
    GDPRManager::MakeGdprTrans({{"country", "US"}, {"region", "California"}});
    GdprScript* panel = GdprScript::Instance();
    ASSERT_NE(panel, nullptr);
    // The two runs bracket the delay of the opening event: nothing at 1.9 s, reported by 2.1 s.
    RunFor(1.9f);
    EXPECT_TRUE(EventNames().empty());
    RunFor(0.2f);
    EXPECT_EQ(EventNames(), std::vector<std::string>{"c_open_consent_US_Ca"});

    panel->OnLinkSelection("ID_01", "Terms of Use", 0);
    panel->OnLinkSelection("ID_02", "Privacy Policy", 1);
    panel->OnLinkSelection("ID_03", "", 2);
    // ID_03 has no link of its own, so the third call must leave the list at two addresses.
    EXPECT_EQ(UrlOpener::Opened(), (std::vector<std::string>{"https://example.org/terms", "https://example.org/privacy"}));

    // What a player does: tap the words "Terms of Use", then the accept button.
    Node* text = panel->GetNode()->FindDeep("_consentText");
    ASSERT_NE(text, nullptr);
    auto* t = text->GetComponent<Text>();
    PointerEvent tap;
    bool found = false;
    Rect r = text->LocalRect();
    for (float y = r.y; y < r.y + r.h && !found; y += 8)
        for (float x = r.x; x < r.x + r.w && !found; x += 8) {
            // Walks the text's local rectangle in steps of 8 and converts each point to world
            // space, where LinkAt looks it up. Both loops stop on the first hit, so tap.position
            // still holds that point for the click below.
            tap.position = text->WorldMatrix().Apply({x, y});
            found = t->LinkAt(tap.position) == "ID_01";
        }
    ASSERT_TRUE(found);
    UrlOpener::ClearRecord();
    text->GetComponent<GdprTermsAndPrivacyLinkScript>()->OnPointerClick(tap);
    EXPECT_EQ(UrlOpener::Opened(), std::vector<std::string>{"https://example.org/terms"});
    // Goes through the button's own onClick instead of calling AcceptAndContinue, so the wiring in
    // the layout is tested too.
    panel->GetNode()->FindDeep("AcceptAndContinue")->GetComponent<Button>()->onClick.Invoke();
    Frame();
    EXPECT_EQ(GdprScript::Instance(), nullptr);
    EXPECT_EQ(GlobalData::Prefs().GetInt(GDPRManager::ControlKey, 0), 1);
    EXPECT_EQ(EventNames().back(), "c_allow_consent_US_Ca");
}

TEST_F(ConsentTest, LookupOnlyWhileUndecidedAndAFailureDecidesNothing) {
    LocalHttpServer srv;
    // The handler captures both variables by reference. The test changes them between starts, once
    // startManager has waited for the request to finish.
    int asked = 0;
    std::string reply = R"({"country": "FR"})";
    srv.server.Get("/v1/geo", [&](const httplib::Request&, httplib::Response& res) {
        ++asked;
        res.set_content(reply, "application/json");
    });
    srv.Start();
    Config::LoadFromJson({{"consent", {{"lookupUrl", srv.Url("/v1/geo")}}}});
    // Plays one start of the app: a new manager, frames until no request is in flight or 5 s have
    // passed, and one more frame for the reply to take effect. The node is destroyed so that the
    // next start gets a fresh manager.
    auto startManager = [&] {
        Node* n = Scene::Root().CreateChild("GDPR");
        n->AddComponent<GDPRManager>();
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        Frame();
        while (Http::InFlight() && std::chrono::steady_clock::now() < until) Frame();
        Frame();
        n->Destroy();
    };
    GlobalData::Prefs().SetInt(GDPRManager::ControlKey, 1);
    startManager();
    EXPECT_EQ(asked, 0);

    GlobalData::Prefs().DeleteKey(GDPRManager::ControlKey);
    reply = "not json";
    startManager();
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(GdprScript::Instance(), nullptr);
    EXPECT_EQ(GlobalData::Prefs().GetInt(GDPRManager::ControlKey, 0), 0);

    reply = R"({"country": "FR"})";
    startManager();
    EXPECT_EQ(asked, 2);
    EXPECT_NE(GdprScript::Instance(), nullptr);
}

}  // namespace
}  // namespace lx::test
