/*
 * Keeps one house card ad on hand for when the primary has no video. RequestRewardBasedVideo
 * builds an ad, wires its callbacks and loads it; a close or a failure runs the same method again,
 * which replaces the ad. Init must come first, since it reads the key the ads are built with.
 */
#include "ads/FallbackAdNetworkController.h"

#include "ads/AdManager.h"
#include "ads/AdNetworkController.h"
#include "platform/Config.h"
#include "platform/Log.h"
#include "state/GlobalData.h"

namespace lx {

namespace {
constexpr const char* kDefaultFallbackKey = "ca-house-pub-0000000000000000/000000001";
}

void FallbackAdNetworkController::Init() {
    if (_initialized) return;
    fallbackRewardedKey = Config::GetString("ads.fallbackRewardedKey", kDefaultFallbackKey);
    // The house card network initialises at once; its completion requests the first ad.
    _initialized = true;
    RequestRewardBasedVideo();
}

void FallbackAdNetworkController::RequestRewardBasedVideo() {
    auto ad = std::make_shared<HouseCardAd>(fallbackRewardedKey);
    ad->OnUserEarnedReward = [](int) {
        // The bulbs and whatever the screen records for them land in one write.
        GlobalData::Batch batch;
        AdManager::CreditBulbs(AdNetworkController::Instance().rewardAmount);
        AdManager::OnRewardAdUpdate();
    };
    ad->OnAdClosed = [] { RequestRewardBasedVideo(); };
    ad->OnAdFailedToLoad = [](const AdError& e) {
        LogInfo() << "fallback rewarded ad failed to load (" << e.code << ")";
        RequestRewardBasedVideo();
    };
    ad->OnAdFailedToShow = [](const AdError&) { RequestRewardBasedVideo(); };
    ad->OnAdLoaded = [] {};
    // Stored before Load: should Load fail at once, its callback stores a newer ad, which a later
    // assignment here would overwrite.
    rewardedAd = ad;
    ad->Load();
}

bool FallbackAdNetworkController::IsRewardedVideoAvailable() { return rewardedAd && rewardedAd->IsLoaded(); }

// Without a loaded ad this shows nothing and only requests a new one, so callers check
// IsRewardedVideoAvailable first.
void FallbackAdNetworkController::ShowRewardBasedVideo() {
    if (IsRewardedVideoAvailable())
        rewardedAd->Show();
    else
        RequestRewardBasedVideo();
}

void FallbackAdNetworkController::Reset() {
    rewardedAd.reset();
    fallbackRewardedKey.clear();
    _initialized = false;
}

}  // namespace lx
