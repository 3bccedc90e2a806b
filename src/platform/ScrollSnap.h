#pragma once
#include <deque>
#include <string>

#include "platform/Component.h"
#include "platform/Event.h"

namespace lx {

class Node;

// A paged horizontal scroll view on a viewport node: the pages are the active children of its
// content node (child "Content" unless set). Dragging scrolls the content; release snaps to
// the nearest page, or to the neighbour of the starting page after a quick flick, with an
// ease-out glide run in Update on unscaled time. onPageChanged fires when the target page is
// chosen (at release or GoToPage), so CurrentPage() already names where it is going.
class ScrollSnap : public Component {
public:
    Event<int> onPageChanged;
    Node* content = nullptr;
    std::string contentName = "Content";
    float snapDuration = 0.25f;       // seconds of the glide
    float flickVelocity = 800.f;      // design px/s at release that counts as a flick
    float overscrollResistance = 0.3f;  // how far the content follows beyond the first/last page
    int startPage = 0;                // page shown at Start unless GoToPage came first

    int CurrentPage() const { return _page; }
    int PageCount() const;
    void GoToPage(int index, bool animate = true);
    // Re-reads the pages (after showing or hiding some) and settles on the current page,
    // moved onto the last one when it no longer exists.
    void Refresh();
    void NextPage() { GoToPage(_page + 1); }
    void PreviousPage() { GoToPage(_page - 1); }
    bool IsMoving() const { return _animating || _dragging; }
    // Content x (in the viewport's local space) that centres page i.
    float PagePosition(int index) const;

    void Awake() override;
    void Start() override;
    void Update() override;
    bool OnBeginDrag(PointerEvent& e) override;
    bool OnDrag(PointerEvent& e) override;
    bool OnEndDrag(PointerEvent& e) override;

private:
    void Resolve();
    void Relayout() const;
    float ContentX() const;
    void SetContentX(float x);
    int NearestPage(float x) const;
    float ToLocalDx(float canvasDx) const;
    int _page = 0;
    bool _pageChosen = false;
    bool _dragging = false, _animating = false;
    int _dragStartPage = 0;
    float _dragStartX = 0, _dragStartPointer = 0;
    float _animFrom = 0, _animTo = 0, _animT = 0;
    struct Sample { double t; float x; };
    std::deque<Sample> _samples;
};

}  // namespace lx
