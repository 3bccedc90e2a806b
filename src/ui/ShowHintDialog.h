#pragma once
#include <string>

#include "ui/UIPopup.h"

namespace lx {

class Text;

// The hint dialog (template "Hint"): one label and a close button. The play screen shows the
// level's hint in it; the home screen uses it for a message.
class ShowHintDialog : public UIPopup {
public:
    static ShowHintDialog* Instance() { return _instance; }  // the live dialog, or null
    static void Register();  // the "ShowHintDialog" component type

    Text* hintOrAnswerText = nullptr;

    using UIPopup::Show;
    // Sets the label and slides in.
    void Show(const std::string& hintOrAnswerText);
    // Slides out and destroys the dialog.
    void OnClick_Close();

    void Awake() override;
    void Update() override;  // the back key closes
    void OnDestroy() override;

private:
    bool _closing = false;
    static inline ShowHintDialog* _instance = nullptr;
};

}  // namespace lx
