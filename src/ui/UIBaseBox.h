#pragma once
#include <memory>

#include "platform/Component.h"

namespace lx {

class Image;
class UIBaseBox;

// A link to a screen that turns into "none" when the screen's node is deleted.
class BoxLink {
public:
    BoxLink() = default;
    BoxLink(UIBaseBox* box);  // NOLINT: implicit on purpose, links read like pointers
    UIBaseBox* Get() const;
    explicit operator bool() const { return Get() != nullptr; }
private:
    UIBaseBox* _box = nullptr;
    std::weak_ptr<void> _life;
};

// The base of every full screen: show (hiding the current one and remembering it), hide,
// back along the chain of previous screens. Screens override Show to fill themselves and end
// with UIBaseBox::Show().
class UIBaseBox : public Component {
public:
    // The screen's dimming image; when unset, the first enable takes the root's own Image.
    Image* fadePanel = nullptr;

    virtual void Init() {}
    virtual void Show();
    virtual void Hide();
    // Acts on the current screen, whichever screen it is called on.
    virtual void Back();
    virtual void ShowHideFadePanel(bool isShow);
    virtual void RemovePreveiousBox();
    virtual void SetPreveiousBox(UIBaseBox* preveiousBox);

    UIBaseBox* GetPreviousUIBaseBox() const { return _prevBox.Get(); }
    UIBaseBox* prevBox() const { return _prevBox.Get(); }
    // The screen now shown (shared by all screens); none before the first show.
    static UIBaseBox* CurrentBox() { return _currentBox.Get(); }
    static void ResetCurrentBox() { _currentBox = BoxLink(); }

    void OnEnable() override;

private:
    BoxLink _prevBox;
    bool _fadePanelLooked = false;
    static inline BoxLink _currentBox;
};

}  // namespace lx
