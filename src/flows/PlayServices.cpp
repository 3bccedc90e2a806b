/*
 * Static forwarders from gameplay code to analytics, attribution, ads, the leaderboard, the in-app
 * review and the level end. No state is kept here between calls. Analytics, attribution and review
 * calls run inside Guarded, which turns an exception into a log line. The level-end and
 * leaderboard calls look up their target first and skip the work when there is none.
 */
#include "flows/PlayServices.h"

#include <exception>

#include "ads/AdNetworkController.h"
#include "flows/ChallengeSetFlow.h"
#include "flows/LevelEndRules.h"
#include "online/BackendConnectionController.h"
#include "platform/Config.h"
#include "platform/Log.h"
#include "services/AnalyticsManager.h"
#include "services/InAppReviewManager.h"
#include "services/RemoteConfigController.h"
#include "ui/LevelEndScreen.h"

namespace lx {

namespace {
// Runs f before returning, so the lambdas below can capture their arguments by reference. The
// catch-all also stops exceptions not derived from std::exception, which carry no text to log.
template <class F> void Guarded(const char* what, F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        LogError() << "play: " << what << " failed: " << e.what();
    } catch (...) {
        LogError() << "play: " << what << " failed";
    }
}
}  // namespace

void PlayServices::Log(const std::string& eventName) {
    Guarded("log event", [&] { AnalyticsManager::LogEvent(eventName); });
}

void PlayServices::EngineCustomEvent(const std::string& eventName) {
    Guarded("custom event", [&] { AnalyticsManager::CustomEvent(eventName); });
}

void PlayServices::TrackMilestone(int milestone) {
    std::string token = Config::GetString("attribution.tokens." + std::to_string(milestone));
    if (token.empty()) {
        LogInfo() << "play: no attribution token for milestone " << milestone;
        return;
    }
    Guarded("attribution", [&] { AnalyticsManager::TrackAttributionEvent(token); });
}

int PlayServices::RateUsCount(int which) {
    switch (which) {
        case 1: return RemoteConfigController::RequiredMoveCountToRateScreenForFirstTime();
        case 2: return RemoteConfigController::RequiredMoveCountToRateScreenForSecondTime();
        // Any value other than 1 or 2 lands here, so 0 or 4 reads the third threshold as well.
        default: return RemoteConfigController::RequiredMoveCountToRateScreenForThirdTime();
    }
}

bool PlayServices::RewardedVideoReady() { return AdNetworkController::Instance().IsRewardedVideoAvailable(); }

void PlayServices::InitLevelEnd(bool showEffects) {
    if (auto* levelEnd = LevelEndScreen::Instance()) levelEnd->Init(showEffects);
    else LogInfo() << "play: no level-end screen to start (Init " << (showEffects ? "true" : "false") << ")";
}

void PlayServices::MarkLevelEndPending() { LevelEndRules::MarkCompletionPending(); }
bool PlayServices::PlayingAcceptedChallengeSet() { return ChallengeSetFlow::PlayingAcceptedSet(); }

void PlayServices::WriteToLeaderboard() {
    // Not awaited: the result only reaches the log.
    if (auto* backend = BackendConnectionController::Existing()) backend->WriteToLeaderboard();
}

void PlayServices::ShowReviewDialog() {
    Guarded("review", [] { InAppReviewManager::Instance().ShowReviewDialog(); });
}

}  // namespace lx
