/*
 * Runs the video offer from creation to its own destruction. The layout builds the component,
 * Awake wires the two buttons, and whichever is pressed first runs its caller's action, then
 * slides the popup out and destroys it. The back key takes the same path as the close button.
 */
#include "ui/WatchAdPopupController.h"

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "state/GlobalData.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

void WatchAdPopupController::Register() {
    ComponentRegistry::Register("WatchAdPopupController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto c = std::make_unique<WatchAdPopupController>();
        c->ReadPopupProps(props);
        // Has to follow all the reads, since a property not read or marked by then counts as
        // unknown.
        props.RejectUnknown();
        return c;
    });
}

void WatchAdPopupController::Awake() {
    // One offer lives at a time: a newer one destroys the older and takes its place.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    Bind<Button>(root, "WatchAdButton")->onClick.AddListener([this] { OnClick_WatchAdButton(); });
    Bind<Button>(root, "Close")->onClick.AddListener([this] { OnClick_Close(); });
    // The offer names the amount the free-bulb screen pays for a video.
    if (Node* amount = root->FindDeep("_rewardAmountText"))
        if (auto* t = amount->GetComponent<Text>()) t->SetText("x" + std::to_string(GlobalData::MainGameAdSeenBulbBenefit));
}

void WatchAdPopupController::OnDestroy() {
    UIPopup::OnDestroy();
    // A replaced popup may be destroyed after its successor registered, and must not clear the
    // successor's entry.
    if (_instance == this) _instance = nullptr;
}

void WatchAdPopupController::OnClick_WatchAdButton() {
    // Both buttons share this flag, so a second tap during the slide-out cannot run another
    // action.
    if (_closing) return;
    _closing = true;
    SoundManager::PlayClick();
    auto action = std::move(onWatchAdAction);
    onWatchAdAction = nullptr;
    if (action) action();
    onCompleteAction = [this] { GetNode()->Destroy(); };
    Clear();
}

void WatchAdPopupController::OnClick_Close() {
    if (_closing) return;
    _closing = true;
    SoundManager::PlayClick();
    auto action = std::move(onCancelAdAction);
    onCancelAdAction = nullptr;
    if (action) action();
    onCompleteAction = [this] {
        onWatchAdAction = nullptr;
        GetNode()->Destroy();
    };
    Clear();
}

void WatchAdPopupController::Update() {
    // With another popup on top, the key belongs to that one and this offer stays open.
    if (Input::GetKeyDown(Key::Back) && UIManager::IsTopmostPopup(this)) CloseButtonPressed();
}

}  // namespace lx
