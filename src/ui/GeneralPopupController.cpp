/*
 * Shows a message popup and makes sure it is answered once. Both buttons go through CloseWith,
 * which runs the pressed button's action and then starts the slide-out. When that ends, the other
 * action is dropped and the node destroyed.
 */
#include "ui/GeneralPopupController.h"

#include "platform/Button.h"
#include "platform/ComponentRegistry.h"
#include "platform/Input.h"
#include "platform/Layout.h"
#include "platform/LayoutProps.h"
#include "platform/Node.h"
#include "platform/Text.h"
#include "ui/SoundManager.h"
#include "ui/UIManager.h"

namespace lx {

void GeneralPopupController::Register() {
    ComponentRegistry::Register("GeneralPopupController", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto c = std::make_unique<GeneralPopupController>();
        c->ReadPopupProps(props);
        props.RejectUnknown();
        return c;
    });
}

void GeneralPopupController::Awake() {
    // The pointer moves on to this instance right after, so the older one's OnDestroy cannot clear
    // it if it runs later.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    _generalPopupText = Bind<Text>(root, "_generalPopupText");
    _okButtonText = Bind<Text>(root, "_okButtonText");
    _okButtonGO = Bind<Node>(root, "_okButtonGO");
    Bind<Button>(root, "OKButton")->onClick.AddListener([this] { OnClick_OKButton(); });
    Bind<Button>(root, "Close")->onClick.AddListener([this] { OnClick_Close(); });
}

void GeneralPopupController::OnDestroy() {
    UIPopup::OnDestroy();
    if (_instance == this) _instance = nullptr;
}

void GeneralPopupController::Show(const std::string& popupText, const std::string& okButtonText,
                                  bool okButtonEnableState) {
    _generalPopupText->SetText(popupText);
    _okButtonText->SetText(okButtonText);
    _okButtonGO->SetActive(okButtonEnableState);
    // Makes the buttons work again when the same popup is shown anew.
    _closing = false;
    UIPopup::Show();
}

void GeneralPopupController::CloseWith(std::function<void()>& run, std::function<void()>& drop) {
    if (_closing) return;
    _closing = true;
    SoundManager::PlayClick();
    // Moved out and cleared before the call, so the slot is already free while the action runs.
    auto action = std::move(run);
    run = nullptr;
    if (action) action();
    // Holds drop by reference beyond this call, so it must be one of the popup's own members,
    // never a local. Set before Clear so that it is in place when the slide-out ends.
    onCompleteAction = [this, &drop] {
        drop = nullptr;
        GetNode()->Destroy();
    };
    Clear();
}

void GeneralPopupController::OnClick_OKButton() { CloseWith(onOkButtonAction, onCancelButtonAction); }

void GeneralPopupController::OnClick_Close() { CloseWith(onCancelButtonAction, onOkButtonAction); }

void GeneralPopupController::Update() {
    if (Input::GetKeyDown(Key::Escape) && UIManager::IsTopmostPopup(this)) OnClick_Close();
}

}  // namespace lx
