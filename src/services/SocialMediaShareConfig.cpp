/*
 * Turns the share rules' JSON and the social links into a record, then uses it to work out follow
 * gifts and note claims. Parse must come first, because it builds the follow keys that the reward
 * and mark methods look up. The claims themselves live in the preference store and not in the
 * record, so the mark methods can be const and several records share one claim state.
 */
#include "services/SocialMediaShareConfig.h"

#include "services/RemoteConfigController.h"
#include "state/GlobalData.h"

namespace lx {

namespace {

// Copies a member only when its JSON type matches the field, so the caller's default survives
// otherwise. A bulb count written as 50.0 or "50" is not an integer and is ignored.
template <class T>
void Read(const nlohmann::json& doc, const char* key, T& into) {
    if (!doc.contains(key)) return;
    const nlohmann::json& v = doc[key];
    if constexpr (std::is_same_v<T, bool>) {
        if (v.is_boolean()) into = v.get<bool>();
    } else if constexpr (std::is_same_v<T, int>) {
        if (v.is_number_integer()) into = v.get<int>();
    } else {
        if (v.is_string()) into = v.get<std::string>();
    }
}

// The first record holding a non-empty text wins, so an empty address in `urls` falls back to the
// built-in one just as a missing member does.
std::string WebUrl(const nlohmann::json& urls, const nlohmann::json& builtIn, const char* member) {
    for (const nlohmann::json* record : {&urls, &builtIn})
        if (record->is_object() && record->contains(member) && (*record)[member].is_string() &&
            !(*record)[member].get<std::string>().empty())
            return (*record)[member].get<std::string>();
    return "";
}

// The key's presence decides, whatever number is stored under it; a non-zero `oldFlag` alone also
// brings the gift to 0.
int Owed(const std::string& key, int oldFlag, int benefit) {
    return GlobalData::Prefs().HasKey(key) || oldFlag != 0 ? 0 : benefit;
}

void MarkOnce(const std::string& key) {
    if (GlobalData::Prefs().HasKey(key)) return;
    GlobalData::Prefs().SetInt(key, 1);
    GlobalData::Prefs().Save();
}

}  // namespace

SocialMediaShareConfig SocialMediaShareConfig::Parse(const std::string& rules, const nlohmann::json& socialMediaUrls) {
    SocialMediaShareConfig c;
    // With exceptions turned off, malformed text yields a discarded value that is no object, so
    // the defaults stay.
    const nlohmann::json doc = nlohmann::json::parse(rules, nullptr, false);
    if (doc.is_object()) {
        Read(doc, "enabled", c.Enabled);
        Read(doc, "FirstShareBulbs", c.FirstShareBulbs);
        Read(doc, "ShareAnyXLevels", c.ShareAnyXLevels);
        Read(doc, "ShareAnyXLevelsBulbs", c.ShareAnyXLevelsBulbs);
        Read(doc, "SharedClaimedKey", c.SharedClaimedKey);
        Read(doc, "ShareAdditionalCountKey", c.ShareAdditionalCountKey);
    }
    const nlohmann::json builtIn =
        nlohmann::json::parse(RemoteConfigController::GetSocialMediaUrlsDefault(), nullptr, false);
    // The address is part of the key, so a changed page address starts a new, unclaimed follow
    // gift unless the old flag is set.
    c.FollowFacebookClaimedKey = FollowKeyPrefix + WebUrl(socialMediaUrls, builtIn, "facebook_web_url");
    c.FollowInstagramClaimedKey = FollowKeyPrefix + WebUrl(socialMediaUrls, builtIn, "instagram_web_url");
    c.FollowTwitterClaimedKey = FollowKeyPrefix + WebUrl(socialMediaUrls, builtIn, "twitter_web_url");
    c.FollowTiktokClaimedKey = FollowKeyPrefix + WebUrl(socialMediaUrls, builtIn, "tiktok_web_url");
    return c;
}

int SocialMediaShareConfig::FacebookRewardBulbs() const {
    return Owed(FollowFacebookClaimedKey, GlobalData::FacebookBenefitClaimed(), GlobalData::FacebookBulbBenefit);
}
int SocialMediaShareConfig::InstagramRewardBulbs() const {
    return Owed(FollowInstagramClaimedKey, GlobalData::InstagramBenefitClaimed(), GlobalData::InstagramBulbBenefit);
}
int SocialMediaShareConfig::TwitterRewardBulbs() const {
    return Owed(FollowTwitterClaimedKey, GlobalData::TwitterBenefitClaimed(), GlobalData::TwitterBulbBenefit);
}
// This network has no older claim flag, hence the 0.
int SocialMediaShareConfig::TiktokRewardBulbs() const { return Owed(FollowTiktokClaimedKey, 0, TiktokBulbBenefit); }

void SocialMediaShareConfig::MarkFacebookClaimed() const { MarkOnce(FollowFacebookClaimedKey); }
void SocialMediaShareConfig::MarkInstagramClaimed() const { MarkOnce(FollowInstagramClaimedKey); }
void SocialMediaShareConfig::MarkTwitterClaimed() const { MarkOnce(FollowTwitterClaimedKey); }
void SocialMediaShareConfig::MarkTiktokClaimed() const { MarkOnce(FollowTiktokClaimedKey); }

void SocialMediaShareConfig::MarkShareClaimed() const {
    PreferenceStore& store = GlobalData::Prefs();
    if (!store.HasKey(SharedClaimedStoreKey)) {
        store.SetInt(SharedClaimedStoreKey, 1);
    } else {
        // With ShareAnyXLevels at 10, the first call stores the claim, the next ten raise the
        // count from 1 to 10, and the twelfth returns without saving.
        const int count = store.GetInt(ShareAdditionalCountStoreKey, 0);
        if (count >= ShareAnyXLevels) return;
        store.SetInt(ShareAdditionalCountStoreKey, count + 1);
    }
    store.Save();
}

bool SocialMediaShareConfig::MarkShareClaimed(const std::string& key) const {
    if (GlobalData::Prefs().HasKey(key)) return false;
    GlobalData::Prefs().SetInt(key, 1);
    GlobalData::Prefs().Save();
    return true;
}

}  // namespace lx
