#pragma once

namespace lx {

// Robert Penner's easing curves.
enum class Ease {
    Linear,
    InSine, OutSine, InOutSine,
    InQuad, OutQuad, InOutQuad,
    InCubic, OutCubic, InOutCubic,
    InQuart, OutQuart, InOutQuart,
    InQuint, OutQuint, InOutQuint,
    InExpo, OutExpo, InOutExpo,
    InCirc, OutCirc, InOutCirc,
    InElastic, OutElastic, InOutElastic,
    InBack, OutBack, InOutBack,
    InBounce, OutBounce, InOutBounce,
};

constexpr float kDefaultOvershoot = 1.70158f;

// Eased progress for t in [0, 1]. Back curves use `overshootOrAmplitude` as the overshoot;
// elastic curves use it as the amplitude (values below 1 act as 1) and `period` as the
// period in units of the duration (0 = Penner's default: 0.3, or 0.45 for InOutElastic).
float EvaluateEase(Ease e, float t, float overshootOrAmplitude = kDefaultOvershoot, float period = 0);

// "OutQuad" → Ease::OutQuad (layout files name eases); false leaves `out` untouched.
bool ParseEase(const char* name, Ease& out);
const char* EaseName(Ease e);

}  // namespace lx
