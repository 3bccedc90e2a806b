/*
 * Shows one text in a popup that destroys itself after sliding out. Show fills the label and opens
 * it; both buttons and the back key lead to OnClick_Close, where _closing lets a single close
 * through until the next Show.
 */
#include "ui/ShowHintDialog.h"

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

void ShowHintDialog::Register() {
    ComponentRegistry::Register("ShowHintDialog", [](const nlohmann::json& j) {
        LayoutProps props(j);
        props.MarkUsed("type");
        auto c = std::make_unique<ShowHintDialog>();
        c->ReadPopupProps(props);
        props.RejectUnknown();
        return c;
    });
}

void ShowHintDialog::Awake() {
    // A new dialog replaces the one still alive. OnDestroy clears _instance only for its own
    // object, so the old dialog's end cannot wipe the new pointer.
    if (_instance && _instance != this) _instance->GetNode()->Destroy();
    _instance = this;
    Node* root = GetNode();
    hintOrAnswerText = Bind<Text>(root, "hintOrAnswerText");
    Bind<Button>(root, "Close")->onClick.AddListener([this] { OnClick_Close(); });
    Bind<Button>(root, "GotItButton")->onClick.AddListener([this] { OnClick_Close(); });
}

void ShowHintDialog::OnDestroy() {
    UIPopup::OnDestroy();
    if (_instance == this) _instance = nullptr;
}

void ShowHintDialog::Show(const std::string& text) {
    hintOrAnswerText->SetText(text);
    _closing = false;
    UIPopup::Show();
}

void ShowHintDialog::OnClick_Close() {
    if (_closing) return;  // one slide-out, however often it is pressed
    _closing = true;
    SoundManager::PlayClick();
    // Set before Clear() starts the slide-out, so the action is in place when it completes.
    onCompleteAction = [this] { GetNode()->Destroy(); };
    Clear();
}

void ShowHintDialog::Update() {
    if (Input::GetKeyDown(Key::Back) && UIManager::IsTopmostPopup(this)) OnClick_Close();
}

}  // namespace lx
