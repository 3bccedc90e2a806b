#include "ads/AdManager.h"

#include <algorithm>
#include <climits>

#include "ads/AdNetworkController.h"
#include "ads/FallbackAdNetworkController.h"
#include "platform/Clock.h"
#include "platform/Config.h"
#include "platform/Log.h"
#include "services/AnalyticsManager.h"
#include "state/GlobalData.h"

namespace lx {

AdNotification AdManager::RewardAdUpdate;
AdNotification AdManager::RewardedAdFailedToDisplay;
AdNotification AdManager::RewardedAdDismissedEvent;

namespace {
uint64_t g_nextHandlerId = 0;
constexpr uint64_t kDropped = 0;  // tag of a handler that never belongs to any request

AdOutcome OutcomeOf(const AdNotification* list) {
    if (list == &AdManager::RewardAdUpdate) return AdOutcome::Reward;
    if (list == &AdManager::RewardedAdFailedToDisplay) return AdOutcome::Failed;
    return AdOutcome::Dismissed;
}

}  // namespace

AdNotification::Id AdNotification::Subscribe(Handler handler) {
    Id id = ++g_nextHandlerId;
    if (!handler) return id;
    uint64_t tag = AdManager::TagForNewHandler();
    if (tag == kDropped) {
        // The request this handler was meant for has already ended inside ShowRewarded: run it
        // now when its outcome is the one that ended the request, else it has nothing to wait for.
        if (OutcomeOf(this) == AdManager::_lastOutcome) handler();
        return id;
    }
    _handlers.push_back({id, tag, std::move(handler)});
    return id;
}

void AdNotification::Unsubscribe(Id id) {
    std::erase_if(_handlers, [id](const Entry& e) { return e.id == id; });
}

uint64_t AdManager::TagForNewHandler() {
    if (_requestOpen) return _serial;
    // Added right after a ShowRewarded that ended at once (no video ready): the caller is still
    // in the frame of its call, and the handler is about that request.
    if (_endedInShowCall && _lastEndFrame == Time::FrameCount()) return kDropped;
    return _serial + 1;  // before the call, or in a later frame: the next request
}

void AdManager::Init() { AdNetworkController::Instance().Init(); }

void AdManager::LogAdImpression(const AdInfo& info) {
    AnalyticsManager::LogAdImpression(Config::GetString("ads.platform", "LexorraHouse"), info.networkName,
                                      info.adUnitId, info.format, info.revenue);
}

bool AdManager::IsInitialized() {
    // The house networks need no download, so the facade starts itself when first asked.
    if (!AdNetworkController::Instance().Started()) Init();
    return AdNetworkController::Instance().Initialized();
}

void AdManager::ShowRewarded(int reward) {
    if (!AdNetworkController::Instance().Started()) Init();
    if (_requestOpen) LogInfo() << "rewarded video: request " << _serial << " replaced before it ended";
    ++_serial;
    _requestOpen = true;
    _endedInShowCall = false;
    // Handlers of earlier requests can never run now.
    for (AdNotification* list : {&RewardAdUpdate, &RewardedAdFailedToDisplay, &RewardedAdDismissedEvent})
        std::erase_if(list->_handlers, [](const AdNotification::Entry& e) { return e.request < _serial; });
    _inShowCall = true;
    AdNetworkController::Instance().ShowRewardBasedVideo(reward);
    _inShowCall = false;
}

void AdManager::OnRewardAdUpdate() { Raise(RewardAdUpdate, AdOutcome::Reward); }
void AdManager::OnRewardedAdFailedToDisplayEvent() { Raise(RewardedAdFailedToDisplay, AdOutcome::Failed); }
void AdManager::OnRewardedAdDismissedEvent() { Raise(RewardedAdDismissedEvent, AdOutcome::Dismissed); }

void AdManager::Raise(AdNotification& list, AdOutcome outcome) {
    if (!_requestOpen) {
        // No request in progress (a reload failing in the background): nobody is waiting.
        // Handlers already added for the next request stay.
        for (AdNotification* l : {&RewardAdUpdate, &RewardedAdFailedToDisplay, &RewardedAdDismissedEvent})
            std::erase_if(l->_handlers, [](const AdNotification::Entry& e) { return e.request <= _serial; });
        return;
    }
    uint64_t request = _serial;
    _requestOpen = false;
    _lastOutcome = outcome;
    _lastEndFrame = Time::FrameCount();
    _endedInShowCall = _inShowCall;
    std::vector<AdNotification::Handler> run;
    for (auto& e : list._handlers)
        if (e.request == request) run.push_back(e.fn);
    // Empty the lists before running, so a handler that starts the next request keeps its own.
    for (AdNotification* l : {&RewardAdUpdate, &RewardedAdFailedToDisplay, &RewardedAdDismissedEvent})
        std::erase_if(l->_handlers, [request](const AdNotification::Entry& e) { return e.request <= request; });
    for (auto& fn : run) {
        try {
            fn();
        } catch (const std::exception& ex) {
            LogError() << "rewarded video handler failed: " << ex.what();
        }
    }
}

void AdManager::CreditBulbs(int amount) {
    long long sum = (long long)GlobalData::ParseIntLenient(GlobalData::BulbCounter()) + amount;
    sum = std::clamp(sum, (long long)INT_MIN, (long long)INT_MAX);
    GlobalData::SetBulbCounter(std::to_string(sum));
}

void AdManager::Reset() {
    for (AdNotification* l : {&RewardAdUpdate, &RewardedAdFailedToDisplay, &RewardedAdDismissedEvent})
        l->_handlers.clear();
    _serial = 0;
    _requestOpen = false;
    _lastOutcome = AdOutcome::None;
    _lastEndFrame = -1;
    _inShowCall = false;
    _endedInShowCall = false;
    AdNetworkController::Reset();
    FallbackAdNetworkController::Reset();
}

}  // namespace lx
