#pragma once
#include <functional>
#include <optional>

#include "platform/Event.h"
#include "platform/Math.h"
#include "platform/Routine.h"

namespace lx {

class Node;

// What ScreenToCanvasPoint needs to know of a canvas.
struct CanvasInfo {
    Vec2 screenSize;
    Vec2 anchoredPosition;
    Vec2 scale{1, 1};
};

// Small helpers the screens share.
class ExtensionMethods {
public:
    // Waits `waitTime` seconds of scaled game time as a routine of `owner`, then runs `action`
    // once (never, if the owner is deactivated or deleted first).
    static RoutineHandle WaitAndDo(Node* owner, float waitTime, std::function<void()> action);

    // Subscribes `action` and a second listener that unsubscribes it when the event fires, so
    // `action` runs on the first firing only; the second listener stays subscribed.
    // Returns the id of `action`, should the caller want to remove it before that.
    template <class... Args, class F>
    static typename Event<Args...>::Id AddListenerOnce(Event<Args...>& event, F&& action) {
        auto id = event.AddListener(std::forward<F>(action));
        event.AddListener([&event, id](Args...) { event.RemoveListener(id); });
        return id;
    }

    // (v − a0) / (a1 − a0) × (b1 − b0) + b0, and the same counted from the other end.
    static float Map(float v, float a0, float a1, float b0, float b1);
    static float MapInverse(float v, float a0, float a1, float b0, float b1);
    // As above, then below b0 → b0, above b1 → b1.
    static float MapClamped(float v, float a0, float a1, float b0, float b1);
    static float MapClampedInverse(float v, float a0, float a1, float b0, float b1);

    static float ClampAngle0360(float angle);  // into [0, 360]
    static float ClampAngle_180(float angle);  // into [−180, 180]

    static Vec2 ScreenToCanvasPoint(const CanvasInfo& canvas, Vec2 screenPoint, bool isScreenSpace);

    static Vec2 Rotate(Vec2 v, float degrees);  // counter-clockwise
    static Vec2 DegreeToVector2(float degrees);
    static Vec2 RadianToVector2(float radians);

    // Copies with the given components replaced.
    static Color Set(Color c, std::optional<float> r = {}, std::optional<float> g = {}, std::optional<float> b = {},
                     std::optional<float> a = {});
    static Vec2 Set(Vec2 v, std::optional<float> x = {}, std::optional<float> y = {});
    static Vec3 Set(Vec3 v, std::optional<float> x = {}, std::optional<float> y = {}, std::optional<float> z = {});
    static Vec3 SetNoDepth(Vec3 v, std::optional<float> x = {}, std::optional<float> y = {});  // z = 0

    // Deactivates a, then activates b (either may be null).
    static void ReplaceWith(Node* a, Node* b);
};

}  // namespace lx
