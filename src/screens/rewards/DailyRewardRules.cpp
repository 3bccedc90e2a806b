/*
 * Pure day arithmetic for the gift calendar: the hours since the last claim drive the rollover,
 * and the resulting count and collected mark decide each tile's look.
 */
#include "screens/rewards/DailyRewardRules.h"

#include "state/GlobalData.h"

namespace lx::DailyRewardRules {

double ElapsedHours(const std::string& claimDateTime, const DateTime& now) {
    auto when = GlobalData::ParseDateTime(claimDateTime);
    // The earliest date-time of the format (year 1) rather than the epoch: "very large".
    DateTime from = when ? *when : DateTime::FromFields(1, 1, 1);
    return now.HoursSince(from);
}

CycleState Rollover(double elapsedHours, int count, int collected) {
    CycleState s{count, collected, false};
    if (elapsedHours > 48) {
        s = {0, 0, true};
    } else if (elapsedHours >= 24) {
        s.collected = 0;
        // At 30 hours, count 7 gives {0, 0, true}, while count 3 gives {3, 0, false}. Exactly 48
        // hours still lands in this branch.
        if (s.count >= Days) {
            s.count = 0;
            s.clearClaimDate = true;
        }
    }
    return s;
}

TileLook LookOf(int tile, int count, int collected, double elapsedHours) {
    if (tile < count) return TileLook::Collected;
    if (tile > count) return TileLook::NextDay;
    if (collected == 0) return TileLook::Open;
    if (elapsedHours < 24) return TileLook::NextDay;
    return TileLook::Keep;
}

}  // namespace lx::DailyRewardRules
