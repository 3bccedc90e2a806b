/*
 * Checks that a draw takes the first wheel segment whose running weight reaches r, and the last
 * one when none does.
 */
#include <gtest/gtest.h>

#include "screens/rewards/SpinWheelRules.h"

namespace lx {
namespace {

std::vector<float> Weights() {
    std::vector<float> w;
    for (auto& s : SpinWheelRules::Segments()) w.push_back(s.weight);
    return w;
}

TEST(SpinWheelRules, DrawPicksTheSegmentWhoseRunningWeightReachesR) {
    const auto& seg = SpinWheelRules::Segments();
    struct Case { float r; int bulbs; };
    // 0.08 still gives 100 bulbs but 0.0801 gives 80, so a boundary value belongs to the earlier
    // segment.
    const Case cases[] = {
        {0.05f, 100}, {0.15f, 80}, {0.30f, 60}, {0.87f, 50},
        {0.0f, 100}, {0.08f, 100}, {0.0801f, 80}, {0.88f, 50},
        {0.95f, 50},  // past the sum (rounding): the last segment
    };
    for (const Case& c : cases) EXPECT_EQ(seg[size_t(SpinWheelRules::GetRandomWeight(Weights(), c.r))].bulbs, c.bulbs) << c.r;
    EXPECT_NEAR(SpinWheelRules::WeightSum(Weights()), 0.88f, 1e-6);
}

}  // namespace
}  // namespace lx
