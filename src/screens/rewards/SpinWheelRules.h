#pragma once
#include <array>
#include <vector>

namespace lx {

enum class SpinWheelRewards { Bulbs100, Bulbs80, Bulbs60, Bulbs50 };

// The wheel's prize table and its weighted draw, apart from the screen.
namespace SpinWheelRules {

struct Segment { SpinWheelRewards reward; int bulbs; float weight; float stopAngle; };
const std::array<Segment, 4>& Segments();

// The first segment whose running weight reaches r (r drawn in [0, sum of weights]); the last
// one when rounding leaves none.
int GetRandomWeight(const std::vector<float>& weights, float r);
float WeightSum(const std::vector<float>& weights);

}  // namespace SpinWheelRules

}  // namespace lx
