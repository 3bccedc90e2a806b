/*
 * Builds ready-made tweens for the fields of nodes and components. A DO function pairs a getter
 * with a setter and passes both to OnNode, OnComponent or Keyframes, which make every written
 * value mark the scene dirty and set the target and life token; DORotate does this itself because
 * it adds an adjust step. The getters and setters hold raw pointers, so the life token is what
 * stops a tween once its node is gone. Punches and shakes first compute keyframe times and
 * offsets, which the tween adds to the value it starts from.
 */
#include "platform/TweenShortcuts.h"

#include <algorithm>
#include <cmath>

#include "platform/CanvasGroup.h"
#include "platform/Image.h"
#include "platform/Log.h"
#include "platform/Node.h"
#include "platform/Text.h"

namespace lx {

namespace {
constexpr float kDegToRad = 3.14159265358979f / 180.f;

// Returns a real but killed tween, so callers can chain settings without testing for null.
// Callbacks set on it afterwards do not run, and From and Complete do nothing.
TweenPtr Dead(const char* what) {
    LogError() << what << ": no target";
    auto t = Tween::To([] { return 0.f; }, [](float) {}, 0.f, 0.f);
    t->Kill();
    return t;
}

template <class T>
TweenPtr OnNode(Node* n, std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    auto t = Tween::To(std::move(get), [set = std::move(set)](T v) { set(v); Node::MarkSceneDirty(); }, end, duration);
    return t->SetTarget(n, n->LifeToken());
}

// The target is the component, so Tweens::Kill has to be given the component and not its node. The
// life token is the node's; without a node the token is empty and no life is watched, so such a
// tween must be killed before the component goes away.
template <class T>
TweenPtr OnComponent(Component* c, std::function<T()> get, std::function<void(T)> set, T end, float duration) {
    auto t = Tween::To(std::move(get), [set = std::move(set)](T v) { set(v); Node::MarkSceneDirty(); }, end, duration);
    return t->SetTarget(c, c->GetNode() ? c->GetNode()->LifeToken() : std::weak_ptr<void>{});
}

// The tween's own ease, OutQuad unless changed, still shapes the whole progress before the
// keyframes are looked up, so early swings pass faster than late ones.
template <class T>
TweenPtr Keyframes(Node* n, std::function<T()> get, std::function<void(T)> set, float duration,
                   std::vector<float> times, std::vector<T> offsets) {
    auto t = std::make_shared<detail::KeyframeTween<T>>(
        std::move(get), [set = std::move(set)](T v) { set(v); Node::MarkSceneDirty(); }, duration,
        std::move(times), std::move(offsets));
    TweenPtr p = t;
    // Tween::To makes plain value tweens and registers them; a keyframe tween is built directly
    // and has to be handed over here, or it would not be ticked.
    Tweens::Add(p);
    return p->SetTarget(n, n->LifeToken());
}

// vibrato is a number of steps per second: 10 over 0.5 s gives 5. The minimum of 2 keeps n - 1
// above zero in the amplitude divisions and leaves one swing before the return to rest.
int Steps(int vibrato, float duration) { return std::max(2, int(float(vibrato) * duration)); }

// Equal steps; swings alternate and shrink linearly to the last, which is back at the start.
template <class T>
void PunchFrames(T punch, float duration, int vibrato, float elasticity, std::vector<float>& times, std::vector<T>& offsets) {
    int n = Steps(vibrato, duration);
    elasticity = std::clamp(elasticity, 0.f, 1.f);
    times.assign(1, 0.f);
    offsets.assign(1, T{});
    for (int k = 1; k <= n; ++k) {
        times.push_back(float(k) / float(n));
        // The last offset is exactly zero, not a computed amplitude, so the value ends where it
        // began.
        if (k == n) { offsets.push_back(T{}); break; }
        float amp = 1.f - float(k - 1) / float(n - 1);
        // Elasticity scales only the swings against the punch. With a punch of 8, 5 steps and an
        // elasticity of 0.5 the offsets are 8, -3, 4, -1 and 0; an elasticity of 0 never goes past
        // the start.
        offsets.push_back(punch * (k % 2 == 1 ? amp : -amp * elasticity));
    }
}

void ShakeFrames(Vec2 strength, float duration, int vibrato, float randomness, bool fadeOut,
                 std::vector<float>& times, std::vector<Vec2>& offsets) {
    int n = Steps(vibrato, duration);
    randomness = std::clamp(randomness, 0.f, 180.f);
    times.assign(1, 0.f);
    offsets.assign(1, Vec2{});
    // The draws come from the shared generator when the shake is created, not while it plays, so
    // adding or removing one changes the shakes created later under the same seed.
    float angle = Tweens::RandomRange(0, 360);
    for (int k = 1; k <= n; ++k) {
        times.push_back(float(k) / float(n));
        if (k == n) { offsets.push_back(Vec2{}); break; }
        // Without fadeOut the swings keep full strength, and the last step alone brings the value
        // back.
        float amp = fadeOut ? 1.f - float(k - 1) / float(n - 1) : 1.f;
        offsets.push_back(Vec2{std::cos(angle * kDegToRad) * strength.x, std::sin(angle * kDegToRad) * strength.y} * amp);
        // Turns by about half a circle, so each swing tends to cross the resting point. A
        // randomness of 0 swings back and forth along one line; 90 puts the next angle 90 to 270
        // degrees further on.
        angle += 180 + Tweens::RandomRange(-randomness, randomness);
    }
}

void ShakeFrames(float strength, float duration, int vibrato, float randomness, bool fadeOut,
                 std::vector<float>& times, std::vector<float>& offsets) {
    int n = Steps(vibrato, duration);
    // Randomness here varies the size of a swing: 90 gives a spread of 0.25, so a swing keeps 75
    // to 100 percent of its amplitude, and 180 lets it drop to half.
    float spread = std::clamp(randomness, 0.f, 180.f) / 180.f * 0.5f;
    times.assign(1, 0.f);
    offsets.assign(1, 0.f);
    for (int k = 1; k <= n; ++k) {
        times.push_back(float(k) / float(n));
        if (k == n) { offsets.push_back(0.f); break; }
        float amp = fadeOut ? 1.f - float(k - 1) / float(n - 1) : 1.f;
        float sign = k % 2 == 1 ? 1.f : -1.f;
        // For a strength of 20 over 5 fading steps with a spread of 0.25, the second swing has
        // amplitude 0.75 and lands between -15 and -11.25.
        offsets.push_back(strength * amp * sign * Tweens::RandomRange(1 - spread, 1));
    }
}

// These helpers capture n unguarded, so use them only in tweens that carry its life token.
std::function<Vec2()> GetAnchor(Node* n) { return [n] { return n->anchoredPosition; }; }
std::function<void(Vec2)> SetAnchor(Node* n) { return [n](Vec2 v) { n->anchoredPosition = v; }; }
std::function<Vec2()> GetScale(Node* n) { return [n] { return n->localScale; }; }
std::function<void(Vec2)> SetScale(Node* n) { return [n](Vec2 v) { n->localScale = v; }; }
std::function<float()> GetRotation(Node* n) { return [n] { return n->rotation; }; }
std::function<void(float)> SetRotation(Node* n) { return [n](float v) { n->rotation = v; }; }
}  // namespace

TweenPtr DOAnchorPos(Node* n, Vec2 end, float duration) {
    if (!n) return Dead("DOAnchorPos");
    return OnNode<Vec2>(n, GetAnchor(n), SetAnchor(n), end, duration);
}

// Reads and writes x alone, so it can run beside a DOAnchorPosY tween on the same node.
// DOAnchorPos writes both axes and would overwrite either.
TweenPtr DOAnchorPosX(Node* n, float x, float duration) {
    if (!n) return Dead("DOAnchorPosX");
    return OnNode<float>(n, [n] { return n->anchoredPosition.x; }, [n](float v) { n->anchoredPosition.x = v; }, x, duration);
}

TweenPtr DOAnchorPosY(Node* n, float y, float duration) {
    if (!n) return Dead("DOAnchorPosY");
    return OnNode<float>(n, [n] { return n->anchoredPosition.y; }, [n](float v) { n->anchoredPosition.y = v; }, y, duration);
}

TweenPtr DOMove(Node* n, Vec2 end, float duration) {
    if (!n) return Dead("DOMove");
    return OnNode<Vec2>(n, [n] { return n->WorldPosition(); }, [n](Vec2 v) { n->SetWorldPosition(v); }, end, duration);
}

TweenPtr DOLocalMove(Node* n, Vec2 end, float duration) {
    if (!n) return Dead("DOLocalMove");
    return OnNode<Vec2>(n, [n] { return n->LocalPosition(); }, [n](Vec2 v) { n->SetLocalPosition(v); }, end, duration);
}

TweenPtr DOScale(Node* n, Vec2 end, float duration) {
    if (!n) return Dead("DOScale");
    return OnNode<Vec2>(n, GetScale(n), SetScale(n), end, duration);
}

TweenPtr DOScale(Node* n, float end, float duration) { return DOScale(n, Vec2{end, end}, duration); }

TweenPtr DORotate(Node* n, float endDegrees, float duration, RotateMode mode) {
    if (!n) return Dead("DORotate");
    // Built directly because adjust is a member of ValueTween, which the TweenPtr from Tween::To
    // does not expose.
    auto t = std::make_shared<detail::ValueTween<float>>(
        GetRotation(n), [n](float v) { n->rotation = v; Node::MarkSceneDirty(); }, endDegrees, duration);
    // In other modes the end stays as given, so going from 0 to 720 makes two full turns.
    if (mode == RotateMode::ShortestWay) {
        t->adjust = [](float& start, float& end) {
            // Runs when the values are read, since the start is unknown before. From 350 to 10 the
            // difference is -340, which becomes 20, so the end moves to 370 and the node turns 20
            // degrees instead of going back 340.
            float d = std::fmod(end - start, 360.f);
            if (d > 180) d -= 360;
            else if (d < -180) d += 360;
            end = start + d;
        };
    }
    TweenPtr p = t;
    Tweens::Add(p);
    return p->SetTarget(n, n->LifeToken());
}

TweenPtr DOPivot(Node* n, Vec2 end, float duration) {
    if (!n) return Dead("DOPivot");
    return OnNode<Vec2>(n, [n] { return n->pivot; }, [n](Vec2 v) { n->pivot = v; }, end, duration);
}

TweenPtr DOPivotX(Node* n, float x, float duration) {
    if (!n) return Dead("DOPivotX");
    return OnNode<float>(n, [n] { return n->pivot.x; }, [n](float v) { n->pivot.x = v; }, x, duration);
}

TweenPtr DOPivotY(Node* n, float y, float duration) {
    if (!n) return Dead("DOPivotY");
    return OnNode<float>(n, [n] { return n->pivot.y; }, [n](float v) { n->pivot.y = v; }, y, duration);
}

TweenPtr DOSizeDelta(Node* n, Vec2 end, float duration) {
    if (!n) return Dead("DOSizeDelta");
    return OnNode<Vec2>(n, [n] { return n->sizeDelta; }, [n](Vec2 v) { n->sizeDelta = v; }, end, duration);
}

TweenPtr DOFade(Image* c, float alpha, float duration) {
    if (!c) return Dead("DOFade");
    return OnComponent<float>(c, [c] { return c->color.a; }, [c](float v) { c->color.a = v; }, alpha, duration);
}

// Writes alpha along with the other channels. If a DOFade runs on the same image, both set alpha
// each tick and the tween created later has the last word.
TweenPtr DOColor(Image* c, Color end, float duration) {
    if (!c) return Dead("DOColor");
    return OnComponent<Color>(c, [c] { return c->color; }, [c](Color v) { c->color = v; }, end, duration);
}

TweenPtr DOFillAmount(Image* c, float end, float duration) {
    if (!c) return Dead("DOFillAmount");
    // An ease that overshoots produces values outside 0 to 1; the clamp holds the fill at the
    // limit until the value returns.
    return OnComponent<float>(c, [c] { return c->fillAmount; }, [c](float v) { c->fillAmount = std::clamp(v, 0.f, 1.f); }, end, duration);
}

TweenPtr DOFade(Text* c, float alpha, float duration) {
    if (!c) return Dead("DOFade");
    return OnComponent<float>(c, [c] { return c->color.a; }, [c](float v) { c->color.a = v; }, alpha, duration);
}

TweenPtr DOColor(Text* c, Color end, float duration) {
    if (!c) return Dead("DOColor");
    return OnComponent<Color>(c, [c] { return c->color; }, [c](Color v) { c->color = v; }, end, duration);
}

TweenPtr DOFade(CanvasGroup* c, float alpha, float duration) {
    if (!c) return Dead("DOFade");
    return OnComponent<float>(c, [c] { return c->alpha; }, [c](float v) { c->alpha = v; }, alpha, duration);
}

// The offsets are fixed now, but the resting position is read when the tween starts. A punch
// started in the middle of another therefore settles at the displaced position, unless the earlier
// one is completed first.
TweenPtr DOPunchAnchorPos(Node* n, Vec2 punch, float duration, int vibrato, float elasticity) {
    if (!n) return Dead("DOPunchAnchorPos");
    std::vector<float> times;
    std::vector<Vec2> offsets;
    PunchFrames(punch, duration, vibrato, elasticity, times, offsets);
    return Keyframes<Vec2>(n, GetAnchor(n), SetAnchor(n), duration, std::move(times), std::move(offsets));
}

TweenPtr DOPunchScale(Node* n, Vec2 punch, float duration, int vibrato, float elasticity) {
    if (!n) return Dead("DOPunchScale");
    std::vector<float> times;
    std::vector<Vec2> offsets;
    PunchFrames(punch, duration, vibrato, elasticity, times, offsets);
    return Keyframes<Vec2>(n, GetScale(n), SetScale(n), duration, std::move(times), std::move(offsets));
}

// The punch is in degrees: 20 with a vibrato of 10, 0.5 s and an elasticity of 1 swings by 20,
// -15, 10 and -5 before coming to rest.
TweenPtr DOPunchRotation(Node* n, float punch, float duration, int vibrato, float elasticity) {
    if (!n) return Dead("DOPunchRotation");
    std::vector<float> times, offsets;
    PunchFrames(punch, duration, vibrato, elasticity, times, offsets);
    return Keyframes<float>(n, GetRotation(n), SetRotation(n), duration, std::move(times), std::move(offsets));
}

// Duration comes before strength here, while the punch functions take the punch first.
TweenPtr DOShakeAnchorPos(Node* n, float duration, Vec2 strength, int vibrato, float randomness, bool fadeOut) {
    if (!n) return Dead("DOShakeAnchorPos");
    std::vector<float> times;
    std::vector<Vec2> offsets;
    ShakeFrames(strength, duration, vibrato, randomness, fadeOut, times, offsets);
    return Keyframes<Vec2>(n, GetAnchor(n), SetAnchor(n), duration, std::move(times), std::move(offsets));
}

TweenPtr DOShakeAnchorPos(Node* n, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    // Equal strengths give every direction the same reach. The null check is left to the overload
    // called here.
    return DOShakeAnchorPos(n, duration, Vec2{strength, strength}, vibrato, randomness, fadeOut);
}

TweenPtr DOShakeScale(Node* n, float duration, Vec2 strength, int vibrato, float randomness, bool fadeOut) {
    if (!n) return Dead("DOShakeScale");
    std::vector<float> times;
    std::vector<Vec2> offsets;
    // Offsets are added to the scale, not multiplied with it: a strength of 0.2 on a scale of 2
    // stays between 1.8 and 2.2.
    ShakeFrames(strength, duration, vibrato, randomness, fadeOut, times, offsets);
    return Keyframes<Vec2>(n, GetScale(n), SetScale(n), duration, std::move(times), std::move(offsets));
}

TweenPtr DOShakeScale(Node* n, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    return DOShakeScale(n, duration, Vec2{strength, strength}, vibrato, randomness, fadeOut);
}

TweenPtr DOShakeRotation(Node* n, float duration, float strength, int vibrato, float randomness, bool fadeOut) {
    if (!n) return Dead("DOShakeRotation");
    std::vector<float> times, offsets;
    // The float strength selects the one-dimensional ShakeFrames, so the swings change sides at
    // every step and randomness affects only how far they go.
    ShakeFrames(strength, duration, vibrato, randomness, fadeOut, times, offsets);
    return Keyframes<float>(n, GetRotation(n), SetRotation(n), duration, std::move(times), std::move(offsets));
}

}  // namespace lx
