#pragma once
#include <string>

#include "platform/Clock.h"

namespace lx {

// The calendar's day arithmetic, apart from the screen so it can be tested by tables.
namespace DailyRewardRules {

constexpr int Days = 7;

// Hours since the last claim; an empty or unreadable claim counts as the earliest date, so the
// hours are very large.
double ElapsedHours(const std::string& claimDateTime, const DateTime& now);

struct CycleState {
    int count = 0;        // DailyRewardCount
    int collected = 0;    // DailyGiftCollected
    bool clearClaimDate = false;
};
// A missed day (> 48 h) restarts the cycle; a new day (>= 24 h) opens the next gift, and after
// the seventh gift it restarts the cycle too.
CycleState Rollover(double elapsedHours, int count, int collected);

enum class TileLook { Collected, NextDay, Open, Keep };
TileLook LookOf(int tile, int count, int collected, double elapsedHours);

// The tile of today's gift (the shaken one).
inline int CurrentTile(int count) { return count < Days - 1 ? count : Days - 1; }

}  // namespace DailyRewardRules

}  // namespace lx
