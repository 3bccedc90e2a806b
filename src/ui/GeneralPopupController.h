#pragma once
#include <functional>
#include <string>

#include "ui/UIPopup.h"

namespace lx {

class Node;
class Text;

// The reusable message popup: a text, an OK button and a close button. Usage:
//   UIManager::Instance()->InstantiateUIObject(GameScreen::GeneralPopup, false);
//   auto* p = GeneralPopupController::Instance();
//   p->onOkButtonAction = [] { ... };           // optional
//   p->Show("DO YOU WANT TO SKIP THIS LEVEL?", "YES", true);
// At most one lives: a new instance destroys the older one.
class GeneralPopupController : public UIPopup {
public:
    static GeneralPopupController* Instance() { return _instance; }
    static void Register();  // the "GeneralPopupController" component type

    std::function<void()> onOkButtonAction;
    std::function<void()> onCancelButtonAction;

    using UIPopup::Show;
    void Show(const std::string& popupText, const std::string& okButtonText, bool okButtonEnableState);
    void OnClick_OKButton();
    void OnClick_Close();

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void CloseWith(std::function<void()>& run, std::function<void()>& drop);
    Text* _generalPopupText = nullptr;
    Text* _okButtonText = nullptr;
    Node* _okButtonGO = nullptr;
    bool _closing = false;  // a slide-out is under way: further presses do nothing
    static inline GeneralPopupController* _instance = nullptr;
};

}  // namespace lx
