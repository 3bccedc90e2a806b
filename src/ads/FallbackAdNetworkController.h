#pragma once
#include <memory>
#include <string>

#include "ads/HouseCardAd.h"

namespace lx {

// The fallback network, used only when the primary has no video ready. It keeps one ad object
// and replaces it after every close or failure. It raises no failure or closed notification and
// leaves the music alone.
class FallbackAdNetworkController {
public:
    static inline std::string fallbackRewardedKey;  // configuration "ads.fallbackRewardedKey"
    static inline std::shared_ptr<HouseCardAd> rewardedAd;

    static void Init();
    static bool Initialized() { return _initialized; }
    static void RequestRewardBasedVideo();
    static bool IsRewardedVideoAvailable();
    static void ShowRewardBasedVideo();
    static void Reset();

private:
    static inline bool _initialized = false;
};

}  // namespace lx
