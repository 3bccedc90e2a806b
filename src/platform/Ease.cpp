/*
 * Maps linear progress to eased progress and converts between curves and their names. EvaluateEase
 * picks one formula per curve, with helpers for the bounce arcs and the elastic phase. The InOut
 * curves run an accelerating form over the first half and its mirror over the second, meeting at
 * 0.5. The name table is indexed by the enum's value, which ties the two orders together.
 */
#include "platform/Ease.h"

#include <cmath>
#include <cstring>

namespace lx {

namespace {
constexpr float kPi = 3.14159265358979f;

// Four parabolas of equal steepness; 7.5625 is 2.75 squared, so the first arc reaches exactly 1 at
// t = 1 / 2.75. The later arcs dip to 0.75, 0.9375 and 0.984375 and each returns to 1.
float OutBounce(float t) {
    if (t < 1 / 2.75f) return 7.5625f * t * t;
    if (t < 2 / 2.75f) { t -= 1.5f / 2.75f; return 7.5625f * t * t + 0.75f; }
    if (t < 2.5f / 2.75f) { t -= 2.25f / 2.75f; return 7.5625f * t * t + 0.9375f; }
    t -= 2.625f / 2.75f;
    return 7.5625f * t * t + 0.984375f;
}

// Penner's phase shift: an amplitude below the change (1) is raised to it.
void ElasticShape(float amplitude, float period, float& a, float& s) {
    // The phase s makes the sine term equal -1 / a at t = 0, so an Out curve starts at 0 whatever
    // its amplitude. asin needs 1 / a to be at most 1, which the raised amplitude ensures.
    if (amplitude < 1) { a = 1; s = period / 4; }
    else { a = amplitude; s = period / (2 * kPi) * std::asin(1 / a); }
}

// Must list the names in the enum's order, since ParseEase casts an index straight to Ease. A new
// curve has to go at the same place in both.
constexpr const char* kNames[] = {
    "Linear",
    "InSine", "OutSine", "InOutSine",
    "InQuad", "OutQuad", "InOutQuad",
    "InCubic", "OutCubic", "InOutCubic",
    "InQuart", "OutQuart", "InOutQuart",
    "InQuint", "OutQuint", "InOutQuint",
    "InExpo", "OutExpo", "InOutExpo",
    "InCirc", "OutCirc", "InOutCirc",
    "InElastic", "OutElastic", "InOutElastic",
    "InBack", "OutBack", "InOutBack",
    "InBounce", "OutBounce", "InOutBounce",
};
}  // namespace

// Nothing clamps t: outside 0 to 1 the Circ curves would take the root of a negative number.
float EvaluateEase(Ease e, float t, float over, float period) {
    switch (e) {
        case Ease::Linear: return t;
        case Ease::InSine: return 1 - std::cos(t * kPi / 2);
        case Ease::OutSine: return std::sin(t * kPi / 2);
        case Ease::InOutSine: return -0.5f * (std::cos(kPi * t) - 1);
        case Ease::InQuad: return t * t;
        case Ease::OutQuad: return -t * (t - 2);
        case Ease::InOutQuad:
            // Doubling t gives each half its own unit range: 0.25 yields 0.125, and 0.75 yields
            // the mirrored 0.875.
            t *= 2;
            if (t < 1) return 0.5f * t * t;
            t -= 1;
            return -0.5f * (t * (t - 2) - 1);
        case Ease::InCubic: return t * t * t;
        case Ease::OutCubic: t -= 1; return t * t * t + 1;
        case Ease::InOutCubic:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t;
            t -= 2;
            return 0.5f * (t * t * t + 2);
        case Ease::InQuart: return t * t * t * t;
        // An even power loses the sign of t - 1, so the result is negated here, unlike in the
        // cubic and quintic curves.
        case Ease::OutQuart: t -= 1; return -(t * t * t * t - 1);
        case Ease::InOutQuart:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t * t;
            t -= 2;
            return -0.5f * (t * t * t * t - 2);
        case Ease::InQuint: return t * t * t * t * t;
        case Ease::OutQuint: t -= 1; return t * t * t * t * t + 1;
        case Ease::InOutQuint:
            t *= 2;
            if (t < 1) return 0.5f * t * t * t * t * t;
            t -= 2;
            return 0.5f * (t * t * t * t * t + 2);
        // The power is still about 0.001 at t = 0, so the start is pinned to exactly 0.
        case Ease::InExpo: return t == 0 ? 0 : std::pow(2.f, 10 * (t - 1));
        case Ease::OutExpo: return t == 1 ? 1 : 1 - std::pow(2.f, -10 * t);
        case Ease::InOutExpo:
            if (t == 0) return 0;
            if (t == 1) return 1;
            t *= 2;
            if (t < 1) return 0.5f * std::pow(2.f, 10 * (t - 1));
            return 0.5f * (2 - std::pow(2.f, -10 * (t - 1)));
        case Ease::InCirc: return -(std::sqrt(1 - t * t) - 1);
        case Ease::OutCirc: t -= 1; return std::sqrt(1 - t * t);
        case Ease::InOutCirc:
            t *= 2;
            if (t < 1) return -0.5f * (std::sqrt(1 - t * t) - 1);
            t -= 2;
            return 0.5f * (std::sqrt(1 - t * t) + 1);
        case Ease::InElastic: {
            if (t == 0) return 0;
            if (t == 1) return 1;
            float p = period == 0 ? 0.3f : period, a, s;
            ElasticShape(over, p, a, s);
            t -= 1;
            return -(a * std::pow(2.f, 10 * t) * std::sin((t - s) * (2 * kPi) / p));
        }
        case Ease::OutElastic: {
            if (t == 0) return 0;
            if (t == 1) return 1;
            float p = period == 0 ? 0.3f : period, a, s;
            ElasticShape(over, p, a, s);
            return a * std::pow(2.f, -10 * t) * std::sin((t - s) * (2 * kPi) / p) + 1;
        }
        case Ease::InOutElastic: {
            if (t == 0) return 0;
            if (t == 1) return 1;
            float p = period == 0 ? 0.3f * 1.5f : period, a, s;
            ElasticShape(over, p, a, s);
            // Moves the midpoint to 0, where the growing and decaying halves both give 0.5.
            t = t * 2 - 1;
            if (t < 0) return -0.5f * (a * std::pow(2.f, 10 * t) * std::sin((t - s) * (2 * kPi) / p));
            return a * std::pow(2.f, -10 * t) * std::sin((t - s) * (2 * kPi) / p) * 0.5f + 1;
        }
        // Goes below 0 until t passes over / (over + 1), about 0.63 for the default overshoot; at
        // t = 0.5 it is about -0.088.
        case Ease::InBack: return t * t * ((over + 1) * t - over);
        case Ease::OutBack: t -= 1; return t * t * ((over + 1) * t + over) + 1;
        case Ease::InOutBack: {
            // Each half is scaled by 0.5, so the overshoot is raised to keep the dip near the 0.1
            // that InBack has by default.
            float s = over * 1.525f;
            t *= 2;
            if (t < 1) return 0.5f * (t * t * ((s + 1) * t - s));
            t -= 2;
            return 0.5f * (t * t * ((s + 1) * t + s) + 2);
        }
        case Ease::InBounce: return 1 - OutBounce(1 - t);
        case Ease::OutBounce: return OutBounce(t);
        case Ease::InOutBounce:
            if (t < 0.5f) return (1 - OutBounce(1 - 2 * t)) * 0.5f;
            return OutBounce(2 * t - 1) * 0.5f + 0.5f;
    }
    // Reached only by a value outside the enum, which then acts as linear.
    return t;
}

bool ParseEase(const char* name, Ease& out) {
    if (!name) return false;
    for (size_t i = 0; i < sizeof kNames / sizeof kNames[0]; ++i)
        if (std::strcmp(kNames[i], name) == 0) { out = Ease(i); return true; }
    return false;
}

const char* EaseName(Ease e) {
    // A negative value becomes a huge index and so also ends up as "Linear".
    size_t i = size_t(e);
    return i < sizeof kNames / sizeof kNames[0] ? kNames[i] : "Linear";
}

}  // namespace lx
