#pragma once
#include <functional>

#include "platform/Component.h"

namespace lx {

// Lets code wait for the end of an animation clip. Put it on the node of a FrameAnimation: the
// clip's "end" event (or an event named "AnimationFinnished") calls AnimationFinnished().
// The first instance created stays Instance.
class AnimationAlertObserver : public Component {
public:
    static AnimationAlertObserver* Instance() { return _instance; }
    static void Register();  // the "AnimationAlertObserver" component type

    std::function<void()> onAnimationCompleteAction;
    bool AnimationFinnishedRunning() const { return _animationFinishedRunning; }
    void AnimationFinnished();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

private:
    bool _animationFinishedRunning = true;
    static inline AnimationAlertObserver* _instance = nullptr;
};

}  // namespace lx
