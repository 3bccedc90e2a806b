/*
 * Holds the wheel's prize table and turns a number into a segment index by adding up weights in
 * table order.
 */
#include "screens/rewards/SpinWheelRules.h"

#include <cstddef>

namespace lx::SpinWheelRules {

const std::array<Segment, 4>& Segments() {
    static const std::array<Segment, 4> table = {{
        {SpinWheelRewards::Bulbs100, 100, 0.08f, 360.01f},
        {SpinWheelRewards::Bulbs80, 80, 0.12f, 257.15f},
        {SpinWheelRewards::Bulbs60, 60, 0.24f, 154.29f},
        {SpinWheelRewards::Bulbs50, 50, 0.44f, 51.43f},
    }};
    return table;
}

float WeightSum(const std::vector<float>& weights) {
    float s = 0;
    for (float w : weights) s += w;
    return s;
}

int GetRandomWeight(const std::vector<float>& weights, float r) {
    float running = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        running += weights[i];
        // The table's running sums are 0.08, 0.20, 0.44 and 0.88, so 0.15 gives index 1, worth 80
        // bulbs.
        if (running >= r) return int(i);
    }
    return weights.empty() ? 0 : int(weights.size()) - 1;
}

}  // namespace lx::SpinWheelRules
