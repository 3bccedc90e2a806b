/*
 * Serves a rewarded-video request from the primary SDK, else from the fallback network, and
 * reports a failure to AdManager when neither has a video. Init comes first: it starts the
 * fallback, then configures the SDK, whose completion callback registers the ad callbacks and
 * begins the first load. From then on the callbacks turn SDK events into AdManager notifications
 * and start the next load after a video closes or fails. The amount to pay travels in
 * rewardAmount, from the show call to the reward callback.
 */
#include "ads/AdNetworkController.h"

#include "ads/AdManager.h"
#include "ads/FallbackAdNetworkController.h"
#include "ads/HouseAdView.h"
#include "platform/Audio.h"
#include "platform/Config.h"
#include "platform/Log.h"
#include "state/GlobalData.h"

namespace lx {

namespace {
// Configuration keys with the house ad units as defaults.
constexpr const char* kDefaultUnitId = "4c58565244454f31";
constexpr const char* kDefaultSdkKey =
    "LXhouse_video_sdk_key_0000000000000000000000000000000000000000000000000000000000000000";
}  // namespace

AdNetworkController& AdNetworkController::Instance() {
    static AdNetworkController instance;
    return instance;
}

// The singleton object stays and only its state is cleared. A waiting reload is stopped first,
// since it would otherwise load with the emptied unit id. The musicSwitch hook is kept.
void AdNetworkController::Reset() {
    AdNetworkController& c = Instance();
    c._reload.Stop();
    c._sdk.Reset();
    c._started = c._initialized = false;
    c.rewardAmount = 0;
    c.rewardedAdUnitId.clear();
}

void AdNetworkController::SetMusicLevel(int level) {
    if (musicSwitch && musicSwitch(level)) return;
    // No sound manager (tests, early start-up): the same switch on the mixer group.
    Audio::SetGroupVolumeDb("Music", level == 0 ? -80.f : 0.f);
}

void AdNetworkController::Init() {
    if (_started) return;
    // Set before the work begins, so a second Init returns at once even while the SDK is still
    // initializing; _initialized turns true only in the completion callback.
    _started = true;
    rewardedAdUnitId = Config::GetString("ads.rewardedAdUnitId", kDefaultUnitId);
    FallbackAdNetworkController::Init();
    _sdk.SetHasUserConsent(true);
    _sdk.SetDoNotSell(false);
    _sdk.SetSdkKey(Config::GetString("ads.sdkKey", kDefaultSdkKey));
    _sdk.Initialize([this] {
        // Registered before the first load, so that its result finds the handlers in place.
        RegisterCallbacks();
        LoadRewardedAd();
        _initialized = true;
        LogInfo() << "rewarded videos ready to load";
    });
}

void AdNetworkController::RegisterCallbacks() {
    HouseVideoSdk::RewardedCallbacks cb;
    cb.loaded = [](const std::string&, const AdInfo&) {};
    cb.clicked = [](const std::string&, const AdInfo&) {};
    cb.loadFailed = [this](const std::string&, const AdError& error) {
        LogInfo() << "rewarded video failed to load (" << error.code << "), retrying in " << kReloadDelaySeconds << " s";
        // Stopping the earlier timer keeps at most one retry waiting. Each failed load starts a
        // new wait of 3 seconds, so retries go on until a load succeeds.
        _reload.Stop();
        _reload = RoutineRunner::Start(nullptr, AfterRealtime(kReloadDelaySeconds, [this] { LoadRewardedAd(); }));
        // A background load says nothing about a video already on screen (the fallback's card
        // serving the request): failing that request would run its failure handlers mid-video.
        if (!HouseAdView::Current()) AdManager::OnRewardedAdFailedToDisplayEvent();
    };
    cb.displayFailed = [this](const std::string&, const AdError& error, const AdInfo&) {
        LogInfo() << "rewarded video failed to display (" << error.code << ")";
        LoadRewardedAd();
        AdManager::OnRewardedAdFailedToDisplayEvent();
    };
    cb.displayed = [](const std::string&, const AdInfo&) { SetMusicLevel(0); };
    cb.rewardReceived = [this](const std::string&, int, const AdInfo&) {
        // The bulbs and whatever the screen records for them land in one write.
        GlobalData::Batch batch;
        // Pays the amount stored by the show call; the amount the SDK passes is ignored.
        AdManager::CreditBulbs(rewardAmount);
        AdManager::OnRewardAdUpdate();
    };
    cb.hidden = [this](const std::string&, const AdInfo&) {
        LoadRewardedAd();
        // The music returns only if the player has it switched on.
        if (GlobalData::musicOnOff() == 1) SetMusicLevel(1);
        AdManager::OnRewardedAdDismissedEvent();
    };
    cb.revenuePaid = [](const std::string&, const AdInfo& info) {
        try {
            AdManager::LogAdImpression(info);
        } catch (const std::exception& ex) {
            LogError() << "ad impression event not sent: " << ex.what();
        }
    };
    _sdk.SetRewardedCallbacks(std::move(cb));
}

void AdNetworkController::LoadRewardedAd() { _sdk.LoadRewardedAd(rewardedAdUnitId); }

bool AdNetworkController::IsRewardedVideoAvailable() const { return _sdk.IsRewardedAdReady(rewardedAdUnitId); }

void AdNetworkController::ShowRewardBasedVideo(int reward) {
    // Stored before anything is shown, because the reward callback reads it later.
    rewardAmount = reward;
    if (IsRewardedVideoAvailable()) {
        _sdk.ShowRewardedAd(rewardedAdUnitId);
        return;
    }
    if (FallbackAdNetworkController::IsRewardedVideoAvailable()) {
        FallbackAdNetworkController::ShowRewardBasedVideo();
        return;
    }
    // This runs inside AdManager::ShowRewarded, so a failure handler the caller subscribes right
    // afterwards, in the same frame, is run at once.
    AdManager::OnRewardedAdFailedToDisplayEvent();
}

}  // namespace lx
