#pragma once
#include <string>

#include <nlohmann/json.hpp>

namespace lx {

// The level-end share rules (remote value "share_level_end_rules") and the follow claims keyed by
// the social pages' web addresses. No screen pays a gift through it yet: it is the record the
// remote configuration carries, with the claim operations a share or follow gift would use.
class SocialMediaShareConfig {
public:
    static constexpr const char* SharedClaimedStoreKey = "shareClaimed";
    static constexpr const char* ShareAdditionalCountStoreKey = "shareAdditionalCount";
    static constexpr const char* FollowKeyPrefix = "follow_";
    static constexpr int TiktokBulbBenefit = 50;

    // From the rules' JSON text; a text that is not a JSON object gives the built-in defaults, a
    // member that is missing or of another type keeps its default. The follow keys are
    // "follow_" + the matching web address of `socialMediaUrls` (the SocialMediaUrls record),
    // or of the built-in links where the record has none yet.
    static SocialMediaShareConfig Parse(const std::string& rules, const nlohmann::json& socialMediaUrls);

    bool Enabled = true;
    int FirstShareBulbs = 50;
    int ShareAnyXLevels = 10;
    int ShareAnyXLevelsBulbs = 5;
    std::string SharedClaimedKey, ShareAdditionalCountKey;  // carried as read; the store keys are fixed
    std::string FollowFacebookClaimedKey, FollowInstagramClaimedKey, FollowTwitterClaimedKey, FollowTiktokClaimedKey;

    // The follow gift still owed: 0 once claimed, else the network's benefit (50). A gift the
    // free-bulb and settings screens already paid under their own keys (facebook_benefit_claimed
    // and the like, kept as players have them) counts as claimed too, so none is paid twice.
    int FacebookRewardBulbs() const;
    int InstagramRewardBulbs() const;
    int TwitterRewardBulbs() const;
    int TiktokRewardBulbs() const;
    // Store 1 under the network's follow key when it is absent (and save).
    void MarkFacebookClaimed() const;
    void MarkInstagramClaimed() const;
    void MarkTwitterClaimed() const;
    void MarkTiktokClaimed() const;
    // The first share stores "shareClaimed" = 1; later ones count "shareAdditionalCount" up to
    // ShareAnyXLevels.
    void MarkShareClaimed() const;
    // False when `key` is already stored; else stores 1 under it and returns true.
    bool MarkShareClaimed(const std::string& key) const;
};

}  // namespace lx
