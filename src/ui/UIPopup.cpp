/*
 * Moves a popup between the centre of the screen manager and a spot one manager width or height
 * away from it. Enabling or disabling parks it at the start spot, Show sends it to the centre and
 * Clear sends it out. Both go through a single slide tween, which each call replaces. A finished
 * slide runs the completion action once, so the action has to be set before the slide ends.
 */
#include "ui/UIPopup.h"

#include "platform/LayoutError.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/TweenShortcuts.h"
#include "ui/UIManager.h"

namespace lx {

namespace {
// Every slide uses these with the popup's ease (matters for back and elastic curves).
constexpr float kSlideOvershoot = 2.5f;
constexpr float kSlidePeriod = 0.75f;
}  // namespace

// On a 1080 by 1920 manager, Left gives {-1080, 0} and Top gives {0, 1920}, which puts a popup
// stretched over the manager just out of view.
Vec2 UIPopup::GetSlideTargetPosition(SlideDirection direction) {
    UIManager* manager = UIManager::Instance();
    if (!manager || !manager->GetNode()) return {0, 0};
    Vec2 size = manager->GetNode()->Size();
    switch (direction) {
        case SlideDirection::Left: return {-size.x, 0};
        case SlideDirection::Right: return {size.x, 0};
        case SlideDirection::Top: return {0, size.y};
        case SlideDirection::Bottom: return {0, -size.y};
        case SlideDirection::None: break;
    }
    return {0, 0};
}

void UIPopup::ReadPopupProps(LayoutProps& props) {
    props.MarkUsed("type");
    slideDuration = props.Float("slideDuration", slideDuration);
    // The index of the chosen name is cast to SlideDirection, so these names must stand in the
    // order of its values.
    static const std::initializer_list<const char*> kDirs = {"None", "Left", "Right", "Top", "Bottom"};
    showDirection = SlideDirection(props.Choice("showDirection", kDirs, int(showDirection)));
    hideDirection = SlideDirection(props.Choice("hideDirection", kDirs, int(hideDirection)));
    std::string ease = props.String("moveEase", EaseName(moveEase));
    if (!ParseEase(ease.c_str(), moveEase))
        throw LayoutError("bad value for moveEase: \"" + ease + "\" (an ease name such as OutBack)");
}

void UIPopup::Show() {
    _isActive = true;
    if (_slide) _slide->Kill();
    GetNode()->anchoredPosition = GetSlideTargetPosition(showDirection);
    Node::MarkSceneDirty();
    Slide({0, 0}, false);
}

void UIPopup::Clear() {
    _isActive = false;
    // Without this, a Show still sliding in would pull the same position toward the centre.
    if (_slide) _slide->Kill();
    Slide(GetSlideTargetPosition(hideDirection), true);
}

void UIPopup::Slide(Vec2 target, bool stopAfter) {
    Node* node = GetNode();
    _slide = DOAnchorPos(node, target, slideDuration)->SetEase(moveEase, kSlideOvershoot, kSlidePeriod);
    // The tween dies with the node, so this never runs on a deleted popup.
    _slide->OnComplete([this, stopAfter] {
        RunCompleteAction();
        if (stopAfter) Tweens::Kill(GetNode());
    });
}

void UIPopup::RunCompleteAction() {
    // Taken out and cleared before the call, so that a new onCompleteAction set by the action
    // itself is not wiped.
    auto action = std::move(onCompleteAction);
    onCompleteAction = nullptr;
    if (action) action();
}

void UIPopup::ResetToStart() {
    GetNode()->anchoredPosition = GetSlideTargetPosition(showDirection);
    Node::MarkSceneDirty();
}

void UIPopup::OnEnable() { ResetToStart(); }

void UIPopup::OnDisable() { ResetToStart(); }

void UIPopup::OnDestroy() {
    if (_slide) _slide->Kill();
}

std::string UIPopup::TemplateName() const { return StripCloneSuffix(GetNode()->Name()); }

}  // namespace lx
