// The level-end share rules record: what it reads, the follow keys it builds and the claims.
#include "StateTestSupport.h"

#include "services/RemoteConfigController.h"
#include "services/SocialMediaShareConfig.h"
#include "services/SocialMediaUtils.h"

namespace lx::test {
namespace {

class SocialMediaShareConfigTest : public GlobalDataTest {
protected:
    void SetUp() override {
        GlobalDataTest::SetUp();
        // These addresses are the built-in links that the follow keys fall back on when the link
        // record has none.
        Config::LoadFromJson({{"developer", {{"developerMode", false}}},
                              {"social", {{"facebook", "https://facebook.example/lexorra"},
                                          {"instagram", "https://instagram.example/lexorra"},
                                          {"twitter", "https://twitter.example/lexorra"},
                                          {"tiktok", "https://tiktok.example/@lexorra"}}}});
        // The remote values, the link record and the shared rules record are static, so whatever
        // one test sets would otherwise reach the next.
        RemoteConfigController::ResetRemoteValues();
        RemoteConfigController::SocialMediaUrls = nlohmann::json::object();
        SocialMediaUtils::Reset();
    }
    void TearDown() override {
        RemoteConfigController::ResetRemoteValues();
        SocialMediaUtils::Reset();
        GlobalDataTest::TearDown();
    }
};

TEST_F(SocialMediaShareConfigTest, RulesReadWhatIsThereAndKeepTheDefaultsForTheRest) {
    struct Case { std::string rules; bool enabled; int first, anyX, anyXBulbs; std::string sharedKey; };
    // Each row gives the rules text, then the five values expected from it. A member is judged on
    // its own: in the third row FirstShareBulbs becomes 20 while the others keep 50's companions
    // 10 and 5. A number of the wrong kind is not rounded, so 1.5 gives the default 50, and text
    // that is no JSON object gives all the defaults.
    const Case cases[] = {
        {RemoteConfigController::SHARE_LEVEL_END_RULES_DEFAULT_VALUE, true, 50, 10, 5, ""},
        {R"({"enabled":false,"FirstShareBulbs":80,"ShareAnyXLevels":3,"ShareAnyXLevelsBulbs":7,"SharedClaimedKey":"sc"})",
         false, 80, 3, 7, "sc"},
        {R"({"FirstShareBulbs":20})", true, 20, 10, 5, ""},                       // missing members
        {R"({"enabled":"no","ShareAnyXLevels":"3","FirstShareBulbs":1.5})", true, 50, 10, 5, ""},  // wrong types
        {"not json", true, 50, 10, 5, ""},
        {"[1,2]", true, 50, 10, 5, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rules);
        const auto r = SocialMediaShareConfig::Parse(c.rules, nlohmann::json::object());
        EXPECT_EQ(r.Enabled, c.enabled);
        EXPECT_EQ(r.FirstShareBulbs, c.first);
        EXPECT_EQ(r.ShareAnyXLevels, c.anyX);
        EXPECT_EQ(r.ShareAnyXLevelsBulbs, c.anyXBulbs);
        EXPECT_EQ(r.SharedClaimedKey, c.sharedKey);
    }
}

TEST_F(SocialMediaShareConfigTest, FollowKeysAreFollowAndTheWebAddressOfTheLinkRecord) {
    // Facebook has an address in the record, Instagram has an empty one, and Twitter and TikTok
    // have no entry, so one call covers the three ways a key is chosen.
    const auto fromRecord = SocialMediaShareConfig::Parse(
        "{}", {{"facebook_web_url", "https://fb.example/page"}, {"instagram_web_url", ""}});
    EXPECT_EQ(fromRecord.FollowFacebookClaimedKey, "follow_https://fb.example/page");
    // Where the record has no address (before the first fetch, or empty) the built-in link counts.
    EXPECT_EQ(fromRecord.FollowInstagramClaimedKey, "follow_https://instagram.example/lexorra");
    EXPECT_EQ(fromRecord.FollowTwitterClaimedKey, "follow_https://twitter.example/lexorra");
    EXPECT_EQ(fromRecord.FollowTiktokClaimedKey, "follow_https://tiktok.example/@lexorra");

    // The remote rules and the link record must be in place before the first ShareConfig() call,
    // because that call builds the record from them.
    RemoteConfigController::SetRemoteValue(RemoteConfigController::SHARE_LEVEL_END_RULES, std::string(R"({"ShareAnyXLevels":4})"));
    RemoteConfigController::SocialMediaUrls = {{"twitter_web_url", "https://x.example/l"}};
    const auto& shared = SocialMediaUtils::ShareConfig();
    EXPECT_EQ(shared.ShareAnyXLevels, 4) << "read from the remote value on first use";
    EXPECT_EQ(shared.FollowTwitterClaimedKey, "follow_https://x.example/l");
    // This value comes after the record exists, so it has no effect: the same object is returned
    // and still says 4.
    RemoteConfigController::SetRemoteValue(RemoteConfigController::SHARE_LEVEL_END_RULES, std::string(R"({"ShareAnyXLevels":9})"));
    EXPECT_EQ(&SocialMediaUtils::ShareConfig(), &shared);
    EXPECT_EQ(SocialMediaUtils::ShareConfig().ShareAnyXLevels, 4) << "one record, created once";
}

TEST_F(SocialMediaShareConfigTest, AFollowGiftIsOwedUntilClaimedUnderEitherKey) {
    // Nothing is claimed in the fresh store, so each network starts out owing its 50 bulbs.
    const auto c = SocialMediaShareConfig::Parse("{}", nlohmann::json::object());
    EXPECT_EQ(c.FacebookRewardBulbs(), 50);
    EXPECT_EQ(c.InstagramRewardBulbs(), 50);
    EXPECT_EQ(c.TwitterRewardBulbs(), 50);
    EXPECT_EQ(c.TiktokRewardBulbs(), 50);
    c.MarkFacebookClaimed();
    EXPECT_EQ(GlobalData::Prefs().GetInt(c.FollowFacebookClaimedKey, 0), 1);
    EXPECT_EQ(c.FacebookRewardBulbs(), 0);
    // 7 is a value that claiming does not write itself, so finding it afterwards proves an
    // existing key is left alone. Any stored claim, not just 1, ends the reward here.
    GlobalData::Prefs().SetInt(c.FollowTiktokClaimedKey, 7);
    c.MarkTiktokClaimed();
    EXPECT_EQ(GlobalData::Prefs().GetInt(c.FollowTiktokClaimedKey, 0), 7) << "stored only when absent";
    EXPECT_EQ(c.TiktokRewardBulbs(), 0);
    // A gift the free-bulb screen paid under the key players already have is not owed again.
    GlobalData::SetInstagramBenefitClaimed(1);
    EXPECT_EQ(c.InstagramRewardBulbs(), 0);
    // The reward is 0 because of the older flag alone; asking for it does not copy the claim to
    // the follow key.
    EXPECT_FALSE(GlobalData::Prefs().HasKey(c.FollowInstagramClaimedKey));
    EXPECT_EQ(c.TwitterRewardBulbs(), 50);
}

TEST_F(SocialMediaShareConfigTest, SharesCountTheFirstThenUpToTheRulesLimit) {
    // The limit of 2 applies to the additional shares, not to the first one, which has its own
    // key.
    const auto c = SocialMediaShareConfig::Parse(R"({"ShareAnyXLevels":2})", nlohmann::json::object());
    PreferenceStore& store = GlobalData::Prefs();
    c.MarkShareClaimed();
    EXPECT_EQ(store.GetInt("shareClaimed", 0), 1);
    EXPECT_FALSE(store.HasKey("shareAdditionalCount"));
    // The second share counts 1 and the third 2. The fourth would make 3, but the count stops at
    // ShareAnyXLevels, so it stays 2.
    for (int expected : {1, 2, 2}) {
        c.MarkShareClaimed();
        EXPECT_EQ(store.GetInt("shareAdditionalCount", 0), expected);
    }
    // With a key of its own, a share is claimed once: the first call stores 1 and returns true,
    // and a repeat returns false.
    EXPECT_TRUE(c.MarkShareClaimed("share_level_12"));
    EXPECT_EQ(store.GetInt("share_level_12", 0), 1);
    EXPECT_FALSE(c.MarkShareClaimed("share_level_12"));
}

}  // namespace
}  // namespace lx::test
