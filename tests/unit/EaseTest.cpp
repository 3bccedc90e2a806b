/*
 * Checks the easing curves against a table of known values, then checks the parameters that
 * reshape the back and elastic curves. The first test walks the table, compares four points of
 * each curve, and sends the curve's name through EaseName and ParseEase and back. The second
 * passes overshoot and period explicitly, which the calls in the first leave at their defaults.
 */
#include <gtest/gtest.h>

#include "platform/Ease.h"

using namespace lx;

namespace {
struct EaseCase {
    Ease ease;
    float atHalf, atFifth;  // from Penner's (t, b, c, d) formulas with b = 0, c = 1, d = 1
};
const EaseCase kCases[] = {
    {Ease::Linear, 0.5000000f, 0.2000000f},
    {Ease::InSine, 0.2928932f, 0.0489435f},
    {Ease::OutSine, 0.7071068f, 0.3090170f},
    {Ease::InOutSine, 0.5000000f, 0.0954915f},
    {Ease::InQuad, 0.2500000f, 0.0400000f},
    {Ease::OutQuad, 0.7500000f, 0.3600000f},
    {Ease::InOutQuad, 0.5000000f, 0.0800000f},
    {Ease::InCubic, 0.1250000f, 0.0080000f},
    {Ease::OutCubic, 0.8750000f, 0.4880000f},
    {Ease::InOutCubic, 0.5000000f, 0.0320000f},
    {Ease::InQuart, 0.0625000f, 0.0016000f},
    {Ease::OutQuart, 0.9375000f, 0.5904000f},
    {Ease::InOutQuart, 0.5000000f, 0.0128000f},
    {Ease::InQuint, 0.0312500f, 0.0003200f},
    {Ease::OutQuint, 0.9687500f, 0.6723200f},
    {Ease::InOutQuint, 0.5000000f, 0.0051200f},
    {Ease::InExpo, 0.0312500f, 0.0039062f},
    {Ease::OutExpo, 0.9687500f, 0.7500000f},
    {Ease::InOutExpo, 0.5000000f, 0.0078125f},
    {Ease::InCirc, 0.1339746f, 0.0202041f},
    {Ease::OutCirc, 0.8660254f, 0.6000000f},
    {Ease::InOutCirc, 0.5000000f, 0.0417424f},
    {Ease::InElastic, -0.0528837f, -0.0066105f},
    {Ease::OutElastic, 0.9783663f, 0.8269301f},
    {Ease::InOutElastic, 0.5000000f, 0.0054084f},
    {Ease::InBack, -0.0876975f, -0.0464506f},
    {Ease::OutBack, 1.0876975f, 0.7058022f},
    {Ease::InOutBack, 0.5000000f, -0.0925557f},
    {Ease::InBounce, 0.2343750f, 0.0600000f},
    {Ease::OutBounce, 0.7656250f, 0.3025000f},
    {Ease::InOutBounce, 0.5000000f, 0.1137500f},
};
}  // namespace

TEST(Ease, EveryCurveMatchesPennerAtKnownPoints) {
    for (const auto& c : kCases) {
        SCOPED_TRACE(EaseName(c.ease));
        EXPECT_NEAR(EvaluateEase(c.ease, 0), 0, 1e-6);
        EXPECT_NEAR(EvaluateEase(c.ease, 1), 1, 1e-6);
        EXPECT_NEAR(EvaluateEase(c.ease, 0.5f), c.atHalf, 2e-6);
        // The midpoint is 0.5 for every in-out curve in the table, so this second point is what
        // tells them apart: 0.08 for InOutQuad, 0.032 for InOutCubic.
        EXPECT_NEAR(EvaluateEase(c.ease, 0.2f), c.atFifth, 2e-6);
        Ease parsed = Ease::Linear;
        ASSERT_TRUE(ParseEase(EaseName(c.ease), parsed));
        EXPECT_EQ(parsed, c.ease) << "names and enum order drifted apart";
    }
    // Holds while the enum starts at 0, has no gaps and ends with InOutBounce: 31 rows against 30
    // + 1.
    EXPECT_EQ(sizeof kCases / sizeof kCases[0], size_t(Ease::InOutBounce) + 1) << "a curve has no case";
    // Starts as OutBack rather than Linear, so a failed parse that wrote a default value would
    // show.
    Ease untouched = Ease::OutBack;
    EXPECT_FALSE(ParseEase("Flash", untouched));
    EXPECT_EQ(untouched, Ease::OutBack);
}

TEST(Ease, OvershootAmplitudeAndPeriod) {
    // One argument serves as overshoot for the back curves and as amplitude for the elastic ones;
    // a period of 0 picks the default. Worked row: OutBack at 0.3 with overshoot 3 gives 0.49 * (4
    // * -0.7 + 3) + 1 = 1.098.
    struct { Ease ease; float t, over, period, expected; const char* what; } cases[] = {
        {Ease::OutBack, 0.3f, 3.0f, 0, 1.098f, "larger overshoot"},
        {Ease::InBack, 0.5f, 0.0f, 0, 0.125f, "no overshoot is a cubic"},
        {Ease::InOutBack, 0.2f, 2.5f, 0, -0.151f, "in-out scales the overshoot by 1.525"},
        {Ease::OutElastic, 0.2f, 2.5f, 0.75f, 1.5958161f, "amplitude and period"},
        {Ease::OutElastic, 0.2f, 0.5f, 0.2f, 0.75f, "amplitude below 1 acts as 1"},
        {Ease::InElastic, 0.7f, 1.0f, 0.5f, -0.1011271f, "period"},
        {Ease::InOutElastic, 0.65f, kDefaultOvershoot, 0, 0.9567325f, "default period of in-out is 0.45"},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(EvaluateEase(c.ease, c.t, c.over, c.period), c.expected, 2e-6) << c.what;
}
