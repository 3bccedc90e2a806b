/*
 * Runs a rewarded video through four flags: initialized, loading, ready and showing.
 * LoadRewardedAd starts a routine that ends in the loaded or the loadFailed callback;
 * ShowRewardedAd spends the ready state, decodes the clip and lets HouseAdView drive the rest
 * through its callbacks. Initialize must come first, because a load before it is dropped without a
 * callback. Readiness belongs to one unit at a time, the one named in the last successful load.
 */
#include "ads/HouseVideoSdk.h"

#include "ads/HouseAdView.h"
#include "platform/App.h"
#include "platform/Layout.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Texture.h"

namespace lx {

bool HouseVideoSdk::LoadsFail() {
    if (_forceFail) return *_forceFail;
    return App::Instance().Options().ads == "fail";
}

void HouseVideoSdk::Initialize(std::function<void()> onInitialized) {
    // Set before the callback, so that the callback can already request a load.
    _initialized = true;
    if (onInitialized) onInitialized();
}

AdInfo HouseVideoSdk::Info(const std::string& unit) const {
    AdInfo info;
    info.adUnitId = unit;
    info.networkName = kNetworkName;
    info.revenue = 0;
    return info;
}

void HouseVideoSdk::LoadRewardedAd(const std::string& unitId) {
    if (!_initialized || _showing || _loading) return;
    // A unit that is already loaded gets no second loaded callback.
    if (_ready && _loadedUnit == unitId) return;
    // A value in _failHere decides even when it is false, so this SDK can load while LoadsFail()
    // is true.
    if (_failHere ? *_failHere : LoadsFail()) {
        _loading = true;
        _ready = false;
        _loadRoutine = RoutineRunner::Start(nullptr, AfterRealtime(kLoadFailSeconds, [this, unitId] {
            _loading = false;
            if (_cb.loadFailed) _cb.loadFailed(unitId, AdError{204, "no fill"});
        }));
        return;
    }
    _loading = true;
    _loadRoutine = RoutineRunner::Start(nullptr, Load(unitId));
}

Routine HouseVideoSdk::Load(std::string unit) {
    std::vector<std::string> frames;
    try {
        frames = Layout::Values("HouseAdVideo").StringList("Frames");
    } catch (const std::exception& ex) {
        LogError() << "house video clip unreadable: " << ex.what();
    }
    // Loading checks that the clip is there, one frame a game frame as a download would
    // arrive; its pictures are decoded only when the video is shown (ShowRewardedAd), so a
    // player who never watches one never holds six full-screen pictures.
    size_t found = 0;
    for (const std::string& path : frames) {
        co_await NextFrame();
        if (Resources::Exists(path)) ++found;
        else LogError() << "house video frame missing: " << path;
    }
    _loading = false;
    // An unreadable layout also ends here with no frames; without the empty test, 0 found of 0
    // would pass as a complete clip.
    if (frames.empty() || found != frames.size()) {
        if (_cb.loadFailed) _cb.loadFailed(unit, AdError{-5, "clip missing"});
        co_return;
    }
    _ready = true;
    _loadedUnit = unit;
    if (_cb.loaded) _cb.loaded(unit, Info(unit));
}

bool HouseVideoSdk::IsRewardedAdReady(const std::string& unitId) const {
    return _initialized && _ready && !_showing && _loadedUnit == unitId;
}

void HouseVideoSdk::ShowRewardedAd(const std::string& unitId) {
    if (!IsRewardedAdReady(unitId)) {
        if (_cb.displayFailed) _cb.displayFailed(unitId, AdError{-23, "ad not ready"}, Info(unitId));
        return;
    }
    // Spent before the view opens, so another show needs another load.
    _ready = false;
    _showing = true;
    // Decoded before the view opens, so the clip never waits on a picture mid-play; held
    // until it closes (the picture cache may keep them a while longer).
    _clipFrames.clear();
    try {
        for (const std::string& path : Layout::Values("HouseAdVideo").StringList("Frames"))
            if (auto texture = Resources::LoadTexture(path)) _clipFrames.push_back(std::move(texture));
    } catch (const std::exception& ex) {
        LogError() << "house video clip unreadable: " << ex.what();
    }
    HouseAdView::Callbacks viewCallbacks;
    viewCallbacks.shown = [this, unitId] {
        if (_cb.displayed) _cb.displayed(unitId, Info(unitId));
        if (_cb.revenuePaid) _cb.revenuePaid(unitId, Info(unitId));
    };
    viewCallbacks.rewarded = [this, unitId] {
        if (_cb.rewardReceived) _cb.rewardReceived(unitId, 1, Info(unitId));
    };
    viewCallbacks.closed = [this, unitId](bool) {
        // Cleared before hidden runs: LoadRewardedAd returns early while _showing is set, so a
        // handler that loads the next ad would otherwise be ignored.
        _showing = false;
        _clipFrames.clear();
        if (_cb.hidden) _cb.hidden(unitId, Info(unitId));
    };
    if (!HouseAdView::Open("HouseAdVideo", std::move(viewCallbacks))) {
        _showing = false;
        _clipFrames.clear();
        if (_cb.displayFailed) _cb.displayFailed(unitId, AdError{-1, "player unavailable"}, Info(unitId));
    }
}

void HouseVideoSdk::Reset() {
    // Stopped first, so a pending load cannot report into the cleared state. Consent, the SDK key
    // and the static forced failure are kept.
    _loadRoutine.Stop();
    _cb = {};
    _ready = _loading = _showing = _initialized = false;
    _loadedUnit.clear();
    _failHere.reset();
    _clipFrames.clear();
}

}  // namespace lx
