#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ads/AdTypes.h"

namespace lx {

// One of the three one-shot outcome lists of a rewarded-video request. Subscribe returns an
// id for Unsubscribe. A handler belongs to the request that was current when it was added:
// it runs only for that request's outcome, never for a later request's (see AdManager).
class AdNotification {
public:
    using Handler = std::function<void()>;
    using Id = uint64_t;
    Id Subscribe(Handler handler);
    void Unsubscribe(Id id);
    size_t Count() const { return _handlers.size(); }

private:
    friend class AdManager;
    struct Entry { Id id; uint64_t request; Handler fn; };
    std::vector<Entry> _handlers;
};

enum class AdOutcome { None, Reward, Failed, Dismissed };

// The rewarded-video facade. Screens call ShowRewarded(n) and then subscribe to the
// notifications; exactly one of them ends the request. The bulbs are credited to
// GlobalData.BulbCounter before RewardAdUpdate runs, so handlers only refresh the screen.
//
// Stale handlers: each request has a serial number and every handler is tagged with the
// request it was added for, so a handler left from an ended request never runs for a later one.
// A handler added right after ShowRewarded for a request that already ended inside the call
// (no video ready) still belongs to that request: it runs at once if its list is the one that
// ended it, and is dropped otherwise. Handlers added while no request is pending (before the
// call, in a later frame) belong to the next request.
class AdManager {
public:
    static AdNotification RewardAdUpdate;             // reward earned, bulbs already credited
    static AdNotification RewardedAdFailedToDisplay;  // no video could be shown
    static AdNotification RewardedAdDismissedEvent;   // the video was closed

    // Starts the two providers (idempotent). Called at start-up; the facade also starts itself
    // on first use.
    static void Init();
    static bool IsInitialized();
    // Requests one rewarded video paying `reward` bulbs (0 allowed). Returns at once.
    static void ShowRewarded(int reward);
    // Whether a video request is in progress (from ShowRewarded to its first notification).
    static bool RequestInProgress() { return _requestOpen; }

    // Raised by the providers. Each runs its own list's handlers of the current request, in
    // the order they were added, then empties all three lists.
    static void OnRewardAdUpdate();
    static void OnRewardedAdFailedToDisplayEvent();
    static void OnRewardedAdDismissedEvent();

    // Adds `amount` to GlobalData.BulbCounter (an unreadable counter counts as 0).
    static void CreditBulbs(int amount);

    // The ad-impression event of a displayed video (revenue 0 for house ads).
    static void LogAdImpression(const AdInfo& info);

    // Tests: forget everything, providers included.
    static void Reset();

private:
    friend class AdNotification;
    static void Raise(AdNotification& list, AdOutcome outcome);
    static uint64_t TagForNewHandler();
    static inline uint64_t _serial = 0;        // serial of the latest request
    static inline bool _requestOpen = false;   // that request has not ended yet
    static inline AdOutcome _lastOutcome = AdOutcome::None;
    static inline int64_t _lastEndFrame = -1;  // frame on which the latest request ended
    static inline bool _inShowCall = false;
    static inline bool _endedInShowCall = false;
};

}  // namespace lx
