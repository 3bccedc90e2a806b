/*
 * Keeps an image turning while the popup is enabled and ties the node's end to the slide-out, so
 * that Clear removes the popup after its animation.
 */
#include "ui/LoadingScreenController.h"

#include "platform/ComponentRegistry.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/TweenShortcuts.h"

namespace lx {

void LoadingScreenController::Register() {
    ComponentRegistry::Register("LoadingScreenController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto c = std::make_unique<LoadingScreenController>();
        c->ReadPopupProps(props);
        props.RejectUnknown();
        return c;
    });
}

void LoadingScreenController::Awake() {
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    // OnEnable and OnDisable use this node without a null check, so it has to be bound first.
    _loadingImageTranform = Bind<Node>(GetNode(), "_loadingImageTranform");
}

void LoadingScreenController::OnDestroy() {
    UIPopup::OnDestroy();
    if (_instance == this) _instance = nullptr;
}

void LoadingScreenController::OnEnable() {
    UIPopup::OnEnable();
    // Starts from upright, since a turn cut short by OnDisable leaves the image at some other
    // angle.
    _loadingImageTranform->rotation = 0;
    // Clockwise as seen: −360° counter-clockwise, once a second and a half, for ever.
    DORotate(_loadingImageTranform, -360.f, 1.5f, RotateMode::FastBeyond360)
        ->SetEase(Ease::Linear)
        ->SetLoops(-1, LoopType::Restart);
}

void LoadingScreenController::OnDisable() {
    UIPopup::OnDisable();
    // The endless loop never finishes by itself; left alive, it would be joined by a second one at
    // the next OnEnable.
    Tweens::Kill(_loadingImageTranform);
}

void LoadingScreenController::Show() { UIPopup::Show(); }

void LoadingScreenController::Clear() {
    // Set before the base call, so the destruction is in place when the slide-out ends.
    onCompleteAction = [this] { GetNode()->Destroy(); };
    UIPopup::Clear();
}

}  // namespace lx
