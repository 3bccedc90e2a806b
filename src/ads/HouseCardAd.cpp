/*
 * Runs a one-use rewarded ad on a static card: Load marks it ready at once or reports a delayed
 * failure, Show spends it, and HouseAdView's callbacks come back as this object's events.
 */
#include "ads/HouseCardAd.h"

#include "ads/HouseAdView.h"
#include "ads/HouseVideoSdk.h"

namespace lx {

HouseCardAd::~HouseCardAd() { _loadRoutine.Stop(); }

template <class F, class... A> void HouseCardAd::Fire(const F& fn, A... args) {
    auto self = shared_from_this();  // a handler may drop the last other reference
    // Called through a copy, since a handler may reassign the member it was called from.
    F copy = fn;
    if (copy) copy(args...);
}

void HouseCardAd::Load() {
    if (HouseVideoSdk::LoadsFail()) {
        // Weak, so the waiting failure does not keep a discarded ad alive.
        std::weak_ptr<HouseCardAd> weak = weak_from_this();
        _loadRoutine = RoutineRunner::Start(nullptr, AfterRealtime(HouseVideoSdk::kLoadFailSeconds, [weak] {
            if (auto self = weak.lock()) self->Fire(self->OnAdFailedToLoad, AdError{3, "no fill"});
        }));
        return;
    }
    _loaded = true;
    Fire(OnAdLoaded);
}

void HouseCardAd::Show() {
    if (!_loaded || _shown) {
        Fire(OnAdFailedToShow, AdError{1, "ad not ready"});
        return;
    }
    // Stays set even if the card cannot open, so a second Show reports code 1.
    _shown = true;
    _loaded = false;
    std::weak_ptr<HouseCardAd> weak = weak_from_this();
    HouseAdView::Callbacks cb;
    cb.rewarded = [weak] {
        if (auto self = weak.lock()) self->Fire(self->OnUserEarnedReward, 1);
    };
    cb.closed = [weak](bool) {
        if (auto self = weak.lock()) self->Fire(self->OnAdClosed);
    };
    if (!HouseAdView::Open("HouseAdCard", std::move(cb))) Fire(OnAdFailedToShow, AdError{2, "card unavailable"});
}

}  // namespace lx
