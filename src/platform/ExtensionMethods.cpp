/*
 * Small stateless helpers for delayed actions, range mapping, angle wrapping, canvas coordinates,
 * vectors and colours. The clamped mappings compute the plain mapping first and then limit its
 * result, and both angle functions shrink large input through one shared step before looping.
 */
#include "platform/ExtensionMethods.h"

#include <cmath>

#include "platform/Node.h"

namespace lx {

namespace {
// Both parameters are taken by value because the coroutine outlives the call that made it;
// references would dangle once the wait suspends.
Routine WaitThen(float seconds, std::function<void()> action) {
    co_await Wait(seconds);
    if (action) action();
}

// Needs b0 <= b1, since the lower bound is tested first.
float ClampResult(float r, float b0, float b1) {
    if (r < b0) return b0;
    if (r > b1) return b1;
    return r;
}

// Brings huge angles near the range first: adding 360 to 1e9 one step at a time never ends.
float Near(float angle) {
    // fmod keeps the sign, so -1450 becomes -10, which ClampAngle0360 then turns into 350.
    // Infinity becomes NaN, which fails the loop conditions and so ends them.
    if (std::fabs(angle) > 360.f * 4) angle = std::fmod(angle, 360.f);
    return angle;
}
}  // namespace

RoutineHandle ExtensionMethods::WaitAndDo(Node* owner, float waitTime, std::function<void()> action) {
    return RoutineRunner::Start(owner, WaitThen(waitTime, std::move(action)));
}

// Needs a0 != a1, as their difference is the divisor. Map(5, 0, 10, 100, 200) gives 150, and v
// outside a0..a1 extrapolates.
float ExtensionMethods::Map(float v, float a0, float a1, float b0, float b1) {
    return (v - a0) / (a1 - a0) * (b1 - b0) + b0;
}

// The fraction is flipped before scaling: MapInverse(2, 0, 10, 100, 200) is 0.8 * 100 + 100 = 180.
float ExtensionMethods::MapInverse(float v, float a0, float a1, float b0, float b1) {
    return (1 - (v - a0) / (a1 - a0)) * (b1 - b0) + b0;
}

float ExtensionMethods::MapClamped(float v, float a0, float a1, float b0, float b1) {
    return ClampResult(Map(v, a0, a1, b0, b1), b0, b1);
}

float ExtensionMethods::MapClampedInverse(float v, float a0, float a1, float b0, float b1) {
    return ClampResult(MapInverse(v, a0, a1, b0, b1), b0, b1);
}

// Both ends are kept as they are: 0 stays 0 and 360 stays 360.
float ExtensionMethods::ClampAngle0360(float angle) {
    angle = Near(angle);
    while (angle < 0) angle += 360;
    while (angle > 360) angle -= 360;
    return angle;
}

float ExtensionMethods::ClampAngle_180(float angle) {
    angle = Near(angle);
    while (angle < -180) angle += 360;
    while (angle > 180) angle -= 360;
    return angle;
}

Vec2 ExtensionMethods::ScreenToCanvasPoint(const CanvasInfo& canvas, Vec2 p, bool isScreenSpace) {
    // Moves the origin to the screen centre: on a 1920 by 1080 screen, (960, 540) becomes (0, 0).
    if (isScreenSpace) return {p.x - canvas.screenSize.x * 0.5f, p.y - canvas.screenSize.y * 0.5f};
    // Both axes divide by the horizontal scale: the canvas scales uniformly by its width.
    return {(p.x - canvas.anchoredPosition.x) / canvas.scale.x, (p.y - canvas.anchoredPosition.y) / canvas.scale.x};
}

Vec2 ExtensionMethods::Rotate(Vec2 v, float degrees) {
    float r = degrees * 3.14159265358979f / 180.f, c = std::cos(r), s = std::sin(r);
    return {v.x * c - v.y * s, v.x * s + v.y * c};
}

Vec2 ExtensionMethods::DegreeToVector2(float degrees) { return RadianToVector2(degrees * 3.14159265358979f / 180.f); }
Vec2 ExtensionMethods::RadianToVector2(float radians) { return {std::cos(radians), std::sin(radians)}; }

// An argument left out keeps the old component, while an explicit 0 does replace it.
Color ExtensionMethods::Set(Color c, std::optional<float> r, std::optional<float> g, std::optional<float> b,
                            std::optional<float> a) {
    return {r.value_or(c.r), g.value_or(c.g), b.value_or(c.b), a.value_or(c.a)};
}

Vec2 ExtensionMethods::Set(Vec2 v, std::optional<float> x, std::optional<float> y) {
    return {x.value_or(v.x), y.value_or(v.y)};
}

Vec3 ExtensionMethods::Set(Vec3 v, std::optional<float> x, std::optional<float> y, std::optional<float> z) {
    return {x.value_or(v.x), y.value_or(v.y), z.value_or(v.z)};
}

Vec3 ExtensionMethods::SetNoDepth(Vec3 v, std::optional<float> x, std::optional<float> y) {
    return {x.value_or(v.x), y.value_or(v.y), 0};
}

void ExtensionMethods::ReplaceWith(Node* a, Node* b) {
    if (a) a->SetActive(false);
    if (b) b->SetActive(true);
}

}  // namespace lx
