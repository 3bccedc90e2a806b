#pragma once
#include <functional>
#include <memory>
#include <string>

#include "ads/AdTypes.h"
#include "platform/Routine.h"

namespace lx {

// The fallback network's rewarded-ad object, served by a house static card with a countdown.
// Shaped like a typical rewarded-ad object: load, is-loaded, show, and its events. Events run
// with the object kept alive, so a handler may replace it.
class HouseCardAd : public std::enable_shared_from_this<HouseCardAd> {
public:
    explicit HouseCardAd(std::string unitId) : _unitId(std::move(unitId)) {}
    ~HouseCardAd();

    std::function<void(int amount)> OnUserEarnedReward;
    std::function<void()> OnAdClosed;
    std::function<void()> OnAdLoaded;
    std::function<void(const AdError&)> OnAdFailedToLoad;
    std::function<void(const AdError&)> OnAdFailedToShow;

    void Load();  // an empty request
    bool IsLoaded() const { return _loaded; }
    void Show();
    const std::string& UnitId() const { return _unitId; }

private:
    template <class F, class... A> void Fire(const F& fn, A... args);
    std::string _unitId;
    bool _loaded = false, _shown = false;
    RoutineHandle _loadRoutine;
};

}  // namespace lx
