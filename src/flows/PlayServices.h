#pragma once
#include <string>

namespace lx {

// What the play screen and the reward screens call outside themselves: analytics and
// attribution, the remote rate-us counts, the primary ad network's readiness, the leaderboard
// write, the in-app review and the level-end start. One place so a missing service or screen is a
// logged no-op rather than a crash, and so every call is guarded against failure.
class PlayServices {
public:
    static void Log(const std::string& eventName);
    static void EngineCustomEvent(const std::string& eventName);
    // Attribution event of a level milestone (20 … 500); the token comes from configuration
    // "attribution.tokens.<milestone>" and the event is skipped (logged) without one.
    static void TrackMilestone(int milestone);
    static int RateUsCount(int which);  // 1, 2 or 3: the remote thresholds
    static bool RewardedVideoReady();
    static void InitLevelEnd(bool showEffects);
    static void MarkLevelEndPending();
    // An accepted challenge set is being played at its own level (its indicator row shows).
    static bool PlayingAcceptedChallengeSet();
    static void WriteToLeaderboard();
    static void ShowReviewDialog();
};

}  // namespace lx
