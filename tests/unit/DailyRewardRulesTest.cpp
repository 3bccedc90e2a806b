#include <gtest/gtest.h>

#include "screens/rewards/DailyRewardRules.h"

namespace lx {
namespace {

namespace R = DailyRewardRules;

TEST(DailyRewardRules, ElapsedHoursFromTheStoredClaim) {
    DateTime now = DateTime::FromFields(2026, 12, 24, 21, 0, 0);
    EXPECT_DOUBLE_EQ(R::ElapsedHours("2026-12-23T20:00:00", now), 25.0);
    // Never claimed, or a value nobody can read: the gift is long due.
    EXPECT_GT(R::ElapsedHours("", now), 1e6);
    EXPECT_GT(R::ElapsedHours("yesterday-ish", now), 1e6);
}

TEST(DailyRewardRules, Rollover) {
    struct Case { double hours; int count, collected; int wantCount, wantCollected; bool clears; };
    const Case cases[] = {
        {20, 3, 1, 3, 1, false},   // same day: nothing moves
        {24, 3, 1, 3, 0, false},   // a new day opens the next gift
        {25, 3, 1, 3, 0, false},
        {48, 3, 1, 3, 0, false},   // 48 h is still "the next day"
        {49, 3, 1, 0, 0, true},    // a missed day restarts the cycle
        {30, 7, 1, 0, 0, true},    // after the seventh gift the cycle starts again
        {10, 7, 1, 7, 1, false},   // ... but only on the next day
        {1e9, 0, 0, 0, 0, true},   // first opening ever
    };
    for (const Case& c : cases) {
        R::CycleState s = R::Rollover(c.hours, c.count, c.collected);
        EXPECT_EQ(s.count, c.wantCount) << c.hours << "h count " << c.count;
        EXPECT_EQ(s.collected, c.wantCollected) << c.hours << "h count " << c.count;
        EXPECT_EQ(s.clearClaimDate, c.clears) << c.hours << "h count " << c.count;
    }
}

TEST(DailyRewardRules, TileLooks) {
    using L = R::TileLook;
    struct Case { int tile, count, collected; double hours; L want; };
    const Case cases[] = {
        {0, 2, 0, 30, L::Collected}, {1, 2, 0, 30, L::Collected},
        {2, 2, 0, 30, L::Open},      {3, 2, 0, 30, L::NextDay},
        {2, 2, 1, 5, L::NextDay},    // claimed today: tomorrow's gift waits
        {2, 2, 1, 30, L::Keep},
        {0, 0, 0, 1e9, L::Open},     {6, 0, 0, 1e9, L::NextDay},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::LookOf(c.tile, c.count, c.collected, c.hours), c.want) << "tile " << c.tile << " count " << c.count;
    EXPECT_EQ(R::CurrentTile(3), 3);
    EXPECT_EQ(R::CurrentTile(7), 6);
}

}  // namespace
}  // namespace lx
