/*
 * Switches between full screens and remembers the way back. Show hides the current screen and
 * stores it as this one's previous; Back follows that link. The links are BoxLinks, which pair a
 * pointer with the node's life token, so a destroyed screen reads as none.
 */
#include "ui/UIBaseBox.h"

#include "platform/Image.h"
#include "platform/Node.h"
#include "platform/Resources.h"

namespace lx {

BoxLink::BoxLink(UIBaseBox* box) : _box(box) {
    if (box && box->GetNode()) _life = box->GetNode()->LifeToken();
    else _box = nullptr;
}

UIBaseBox* BoxLink::Get() const {
    if (!_box || _life.expired()) return nullptr;
    // A node queued for destruction is as good as gone for navigation.
    if (_box->GetNode()->IsPendingDestroy()) return nullptr;
    return _box;
}

void UIBaseBox::Show() {
    UIBaseBox* current = CurrentBox();
    if (current) current->Hide();
    _prevBox = BoxLink(current);
    _currentBox = BoxLink(this);
    GetNode()->SetActive(true);
}

void UIBaseBox::Hide() {
    GetNode()->SetActive(false);
    Resources::UnloadUnusedAssetsAfterFrame();  // what only the closed screen used
}

// After A, B, C, one call shows B and the next shows A. It does not go through Show, which would
// overwrite the link from B to A. Without a previous screen the current one stays up.
void UIBaseBox::Back() {
    UIBaseBox* current = CurrentBox();
    if (!current) return;
    UIBaseBox* prev = current->prevBox();
    if (!prev) return;
    current->Hide();
    _currentBox = BoxLink(prev);
    prev->GetNode()->SetActive(true);
}

void UIBaseBox::ShowHideFadePanel(bool isShow) {
    if (fadePanel) fadePanel->GetNode()->SetActive(isShow);
}

void UIBaseBox::RemovePreveiousBox() { _prevBox = BoxLink(); }

void UIBaseBox::SetPreveiousBox(UIBaseBox* preveiousBox) { _prevBox = BoxLink(preveiousBox); }

void UIBaseBox::OnEnable() {
    if (!_fadePanelLooked) {
        _fadePanelLooked = true;
        if (!fadePanel) fadePanel = GetNode()->GetComponent<Image>();
    }
}

}  // namespace lx
