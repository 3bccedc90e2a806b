#pragma once
#include <functional>

#include "ui/UIPopup.h"

namespace lx {

// The watch-a-video offer (template "WatchAdPopup"). The caller sets the two actions after
// creating the popup and before showing it.
class WatchAdPopupController : public UIPopup {
public:
    static WatchAdPopupController* Instance() { return _instance; }  // the live popup, or null
    static void Register();  // the "WatchAdPopupController" component type

    std::function<void()> onWatchAdAction;
    std::function<void()> onCancelAdAction;

    void OnClick_WatchAdButton();
    void OnClick_Close();
    void CloseButtonPressed() { OnClick_Close(); }

    void Awake() override;
    void Update() override;  // the back key acts as close
    void OnDestroy() override;

private:
    bool _closing = false;
    static inline WatchAdPopupController* _instance = nullptr;
};

}  // namespace lx
