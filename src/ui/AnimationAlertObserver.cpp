/*
 * Turns the end of a FrameAnimation on the same node into a one-shot callback: Awake subscribes to
 * its events, AnimationFinnished runs the stored action, and the flag is false from OnEnable until
 * the clip ends or the component is disabled.
 */
#include "ui/AnimationAlertObserver.h"

#include "platform/ComponentRegistry.h"
#include "platform/FrameAnimation.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"

namespace lx {

void AnimationAlertObserver::Register() {
    ComponentRegistry::Register("AnimationAlertObserver", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        props.RejectUnknown();
        return std::make_unique<AnimationAlertObserver>();
    });
}

void AnimationAlertObserver::Awake() {
    if (!_instance) _instance = this;
    if (auto* anim = GetNode()->GetComponent<FrameAnimation>()) {
        anim->onEvent.AddListener([this](const std::string& name) {
            if (name == "end" || name == "AnimationFinnished") AnimationFinnished();
        });
    }
}

void AnimationAlertObserver::OnDestroy() {
    if (_instance == this) _instance = nullptr;
}

void AnimationAlertObserver::AnimationFinnished() {
    _animationFinishedRunning = true;
    // The slot is emptied before the call, so an action that stores a follow-up keeps it, and a
    // repeated end event runs nothing.
    auto action = std::move(onAnimationCompleteAction);
    onAnimationCompleteAction = nullptr;
    if (action) action();
}

void AnimationAlertObserver::OnEnable() { _animationFinishedRunning = false; }

void AnimationAlertObserver::OnDisable() { _animationFinishedRunning = true; }

}  // namespace lx
