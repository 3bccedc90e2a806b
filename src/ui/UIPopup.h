#pragma once
#include <functional>

#include "platform/Component.h"
#include "platform/Ease.h"
#include "platform/Math.h"
#include "platform/Tween.h"
#include "ui/GameScreen.h"

namespace lx {

class LayoutProps;

// The base of every sliding popup. Show slides in from `showDirection` to the centre, Clear
// slides out to `hideDirection`; each slide ends by running (and clearing) onCompleteAction.
// Clear neither hides nor destroys the popup: its completion action decides that.
// The popup's node is expected to be stretched over the manager, so its anchored position is
// its offset from the centre.
class UIPopup : public Component {
public:
    float slideDuration = 0.3f;
    SlideDirection showDirection = SlideDirection::Left;
    SlideDirection hideDirection = SlideDirection::Right;
    std::function<void()> onCompleteAction;
    Ease moveEase = Ease::Linear;

    bool IsActive() const { return _isActive; }

    virtual void Init() {}
    virtual void Show();
    virtual void Clear();

    // Where a slide toward `direction` ends: ±W / ±H of the manager's rect, (0,0) for None or
    // without a screen manager.
    static Vec2 GetSlideTargetPosition(SlideDirection direction);

    // Reads slideDuration, showDirection, hideDirection and moveEase from a layout component.
    void ReadPopupProps(LayoutProps& props);

    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

    // The template a live popup was made from ("Hint"), from its instance name.
    std::string TemplateName() const;

protected:
    bool _isActive = false;

private:
    void Slide(Vec2 target, bool stopAfter);
    void RunCompleteAction();
    void ResetToStart();
    TweenPtr _slide;
};

}  // namespace lx
