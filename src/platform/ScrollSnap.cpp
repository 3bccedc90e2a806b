/*
 * Slides a content node sideways so that one of its active child pages sits centred in the
 * viewport. Start, Refresh and a finished drag go through GoToPage, which picks the page and
 * either places the content or sets up a glide that Update advances. A drag moves the content
 * directly and holds Update off until release. Page positions are measured from the live nodes, so
 * Relayout runs before a page is placed or a drag begins.
 */
#include "platform/ScrollSnap.h"
#include "platform/Scene.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Clock.h"
#include "platform/HorizontalLayout.h"
#include "platform/Node.h"

namespace lx {

namespace {
constexpr double VelocityWindow = 0.1;  // seconds of pointer history for the release velocity

void ActivePages(Node* content, std::vector<Node*>& out) {
    if (!content) return;
    for (auto& c : content->Children())
        if (c->ActiveSelf() && !c->IsPendingDestroy()) out.push_back(c.get());
}
}  // namespace

void ScrollSnap::Resolve() {
    if (!content && GetNode()) {
        content = GetNode()->Find(contentName);
        if (!content && GetNode()->ChildCount() > 0) content = GetNode()->Child(0);
    }
}

void ScrollSnap::Awake() { Resolve(); }

void ScrollSnap::Start() {
    Resolve();
    // A page chosen through GoToPage before Start wins over startPage.
    if (!_pageChosen) {
        // Quietly: the start page is where the view begins, not a change.
        _page = std::clamp(startPage, 0, std::max(0, PageCount() - 1));
    }
    GoToPage(_page, false);
}

void ScrollSnap::Relayout() const {
    if (!content) return;
    if (auto* h = content->GetComponent<HorizontalLayout>(); h && !h->frozen) h->Rebuild();
}

int ScrollSnap::PageCount() const {
    std::vector<Node*> pages;
    ActivePages(content, pages);
    return int(pages.size());
}

float ScrollSnap::ContentX() const { return content ? content->LocalPosition().x : 0; }

void ScrollSnap::SetContentX(float x) {
    if (!content) return;
    Vec2 cur = content->LocalPosition();
    // Update re-centres the page on every resting pass, so an unchanged position is not written
    // again.
    if (std::fabs(cur.x - x) < 1e-4f) return;
    content->SetLocalPosition({x, cur.y});
}

float ScrollSnap::PagePosition(int index) const {
    std::vector<Node*> pages;
    ActivePages(content, pages);
    if (pages.empty()) return ContentX();
    Node* p = pages[std::clamp(index, 0, int(pages.size()) - 1)];
    // The page centre in content space, scaled into viewport space by the content's scale.
    float pageCenter = (p->LocalMatrix().Apply(p->LocalRect().Center())).x * content->localScale.x;
    // With the viewport centre at 540 and a page centre at 1620, the content goes to x = -1080.
    return GetNode()->LocalRect().Center().x - pageCenter;
}

int ScrollSnap::NearestPage(float x) const {
    int n = PageCount(), best = 0;
    float bestD = 1e30f;
    for (int i = 0; i < n; ++i) {
        float d = std::fabs(PagePosition(i) - x);
        if (d < bestD) { bestD = d; best = i; }
    }
    return best;
}

void ScrollSnap::GoToPage(int index, bool animate) {
    Resolve();
    Relayout();
    int n = PageCount();
    if (n == 0) return;
    index = std::clamp(index, 0, n - 1);
    _pageChosen = true;
    bool changed = index != _page;
    _page = index;
    float target = PagePosition(index);
    if (animate && snapDuration > 0) {
        _animFrom = ContentX();
        _animTo = target;
        _animT = 0;
        _animating = std::fabs(_animFrom - _animTo) > 1e-3f;
        if (!_animating) SetContentX(target);
    } else {
        _animating = false;
        SetContentX(target);
    }
    // Fires when the page is chosen, not when the glide ends, and last, so listeners see the new
    // state.
    if (changed) onPageChanged.Invoke(_page);
}

// If pages were removed, falls back to the last remaining one; a drag in progress is dropped.
void ScrollSnap::Refresh() {
    Resolve();
    _dragging = false;
    GoToPage(std::min(_page, std::max(0, PageCount() - 1)), false);
}

void ScrollSnap::Update() {
    if (_dragging) return;
    if (_animating) {
        _animT += Time::UnscaledDeltaTime() / snapDuration;
        float t = std::min(1.f, _animT);
        // Halfway through, t = 0.5 gives 1 - 0.125 = 0.875 of the distance.
        float eased = 1.f - std::pow(1.f - t, 3.f);  // cubic ease-out
        SetContentX(Lerp(_animFrom, _animTo, eased));
        if (t >= 1.f) _animating = false;
        else Scene::RequestUpdateIn(0);
        return;
    }
    // At rest: keep the current page centred when the pages move or change size.
    if (PageCount() > 0) {
        Relayout();
        SetContentX(PagePosition(_page));
    }
}

float ScrollSnap::ToLocalDx(float canvasDx) const {
    float sx = GetNode()->WorldMatrix().ScaleFactors().x;
    // Under a world scale of 2, a pointer move of 100 shifts the content by 50.
    return sx > 1e-6f ? canvasDx / sx : canvasDx;
}

bool ScrollSnap::OnBeginDrag(PointerEvent& e) {
    Resolve();
    if (!content || PageCount() == 0) return false;
    Relayout();
    _dragging = true;
    _animating = false;
    _dragStartPage = _page;
    _dragStartX = ContentX();
    _dragStartPointer = e.position.x;
    _samples.clear();
    _samples.push_back({Time::UnscaledTime(), e.position.x});
    return true;
}

bool ScrollSnap::OnDrag(PointerEvent& e) {
    if (!_dragging) return false;
    // Measured from the drag's start, not from the previous event, so overscroll resistance is not
    // applied twice.
    float x = _dragStartX + ToLocalDx(e.position.x - _dragStartPointer);
    float lo = PagePosition(PageCount() - 1), hi = PagePosition(0);  // content moves left for later pages
    if (lo > hi) std::swap(lo, hi);
    if (x > hi) x = hi + (x - hi) * overscrollResistance;
    if (x < lo) x = lo + (x - lo) * overscrollResistance;
    SetContentX(x);
    double now = Time::UnscaledTime();
    // After trimming, the front is the last sample from before the window, or the oldest one held.
    _samples.push_back({now, e.position.x});
    while (_samples.size() > 2 && now - _samples[1].t > VelocityWindow) _samples.pop_front();
    return true;
}

bool ScrollSnap::OnEndDrag(PointerEvent& e) {
    if (!_dragging) return false;
    // Must run while _dragging is still set; it applies the release position and drops stale
    // samples, so a pause before release lowers the velocity.
    OnDrag(e);
    _dragging = false;
    const Sample& first = _samples.front();
    // The floor of one 60 Hz frame tames very short drags: 30 units in 2 ms count as 1800 per
    // second, not 15000.
    double dt = std::max(Time::UnscaledTime() - first.t, 1.0 / 60.0);
    float velocity = ToLocalDx(float((e.position.x - first.x) / dt));
    int target = NearestPage(ContentX());
    // A flick turns the page only if the drag itself has not already reached another; GoToPage
    // clamps the result at both ends.
    if (std::fabs(velocity) >= flickVelocity && target == _dragStartPage)
        target = _dragStartPage + (velocity < 0 ? 1 : -1);  // finger moving left shows the next page
    GoToPage(target, true);  // glides back even when the page stays
    return true;
}

}  // namespace lx
