#pragma once
#include <functional>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "ads/AdTypes.h"
#include "platform/Routine.h"

namespace lx {

class Texture;

// The primary network's SDK surface, served by house videos: the calls and rewarded callbacks
// a mediation SDK offers, so that a real network can take its place behind
// AdNetworkController. Videos are bundled: a load finds the clip's frames, one a frame; they
// are decoded when the video is shown and let go when it closes. In `--ads fail` runs (or when a test
// forces it) every load fails after a short network-like delay.
class HouseVideoSdk {
public:
    struct RewardedCallbacks {
        std::function<void(const std::string& unit, const AdInfo&)> loaded;
        std::function<void(const std::string& unit, const AdError&)> loadFailed;
        std::function<void(const std::string& unit, const AdError&, const AdInfo&)> displayFailed;
        std::function<void(const std::string& unit, const AdInfo&)> displayed;
        std::function<void(const std::string& unit, const AdInfo&)> clicked;
        std::function<void(const std::string& unit, const AdInfo&)> hidden;
        std::function<void(const std::string& unit, int amount, const AdInfo&)> rewardReceived;
        std::function<void(const std::string& unit, const AdInfo&)> revenuePaid;
    };

    static constexpr const char* kNetworkName = "HouseVideo";
    static constexpr double kLoadFailSeconds = 0.5;

    void SetHasUserConsent(bool consent) { _consent = consent; }
    void SetDoNotSell(bool doNotSell) { _doNotSell = doNotSell; }
    void SetSdkKey(const std::string& key) { _sdkKey = key; }
    void Initialize(std::function<void()> onInitialized);
    bool IsInitialized() const { return _initialized; }
    void SetRewardedCallbacks(RewardedCallbacks callbacks) { _cb = std::move(callbacks); }
    void LoadRewardedAd(const std::string& unitId);
    bool IsRewardedAdReady(const std::string& unitId) const;
    void ShowRewardedAd(const std::string& unitId);
    bool Showing() const { return _showing; }

    // Tests: force loads of every house network to fail (true) or succeed (false); nullopt
    // follows `--ads`. SetLoadFailure does the same for this SDK alone and wins over it.
    static void ForceLoadFailure(std::optional<bool> fail) { _forceFail = fail; }
    static bool LoadsFail();
    void SetLoadFailure(std::optional<bool> fail) { _failHere = fail; }
    void Reset();

private:
    AdInfo Info(const std::string& unit) const;
    Routine Load(std::string unit);
    RewardedCallbacks _cb;
    std::string _sdkKey, _loadedUnit;
    bool _consent = false, _doNotSell = true, _initialized = false;
    bool _ready = false, _loading = false, _showing = false;
    RoutineHandle _loadRoutine;
    std::optional<bool> _failHere;
    std::vector<std::shared_ptr<Texture>> _clipFrames;  // held while the video shows
    static inline std::optional<bool> _forceFail;
};

}  // namespace lx
