#pragma once
#include <functional>
#include <string>

#include "ads/HouseVideoSdk.h"
#include "platform/Routine.h"

namespace lx {

// The primary rewarded-video network behind AdManager. It keeps one video loading or loaded at
// all times, pays `rewardAmount` bulbs on a reward and mutes the music while a video shows.
class AdNetworkController {
public:
    static AdNetworkController& Instance();  // the one live controller
    static void Reset();                     // tests: a fresh controller and SDK

    std::string rewardedAdUnitId;  // configuration "ads.rewardedAdUnitId"
    int rewardAmount = 0;          // bulbs of the request in progress

    static constexpr double kReloadDelaySeconds = 3.0;

    void Init();  // start-up: the fallback first, then the primary SDK
    bool Started() const { return _started; }
    bool Initialized() const { return _initialized; }
    void ShowRewardBasedVideo(int reward);
    bool IsRewardedVideoAvailable() const;
    void LoadRewardedAd();
    HouseVideoSdk& Sdk() { return _sdk; }

    // Mutes (0) or unmutes the music group, as the sound manager's music switch does.
    static void SetMusicLevel(int level);
    // The game's sound manager, bound by the composition root (the ad layer sits below the
    // screens' sound): answers false when there is none, and the mixer group is switched here.
    static inline std::function<bool(int level)> musicSwitch;

private:
    void RegisterCallbacks();
    HouseVideoSdk _sdk;
    RoutineHandle _reload;
    bool _started = false, _initialized = false;
};

}  // namespace lx
