/*
 * Places a node's active children in a row, in two passes: the first settles widths and heights,
 * the second walks x from left to right and writes sizes and positions. Spare width either widens
 * the slots or shifts the whole row, never both.
 */
#include "platform/HorizontalLayout.h"

#include <cmath>
#include <vector>

#include "platform/Node.h"

namespace lx {

namespace {
bool Near(float a, float b) { return std::fabs(a - b) < 1e-3f; }
}

void HorizontalLayout::Rebuild() {
    Node* self = GetNode();
    if (!self) return;
    std::vector<Node*> kids;
    for (auto& c : self->Children())
        if (c->ActiveSelf() && !c->IsPendingDestroy()) kids.push_back(c.get());
    if (kids.empty()) return;

    Rect r = self->LocalRect();
    float innerW = r.w - padding.left - padding.right;
    float innerH = r.h - padding.top - padding.bottom;
    // The enum runs row by row, three to a row: MiddleRight is 5, giving col 2 and row 1, so
    // alignX is 1 and alignY 0.5.
    int col = int(childAlignment) % 3, row = int(childAlignment) / 3;
    float alignX = col * 0.5f;               // left, centre, right
    float alignY = 1.f - row * 0.5f;         // upper, middle, lower in y-up space
    size_t n = kids.size();
    float gaps = spacing * float(n - 1);

    std::vector<float> widths(n), heights(n);
    for (size_t i = 0; i < n; ++i) {
        Vec2 s = kids[i]->Size();
        // An inner width of 320 with three children and spacing 10 gives (320 - 20) / 3 = 100
        // each.
        widths[i] = (controlChildWidth && childForceExpandWidth) ? std::max(0.f, (innerW - gaps) / float(n)) : s.x;
        heights[i] = controlChildHeight ? std::max(0.f, innerH) : s.y;
    }
    float used = gaps;
    for (float w : widths) used += w;
    float spare = innerW - used;
    // Three children 80 wide in 300 with no spacing leave 60 spare, so each slot grows by 20.
    float slotExtra = (!controlChildWidth && childForceExpandWidth && spare > 0) ? spare / float(n) : 0;
    float x = r.x + padding.left + (slotExtra > 0 ? 0 : std::max(0.f, spare) * alignX);
    // Overflowing content starts at the left padding like the usual layout group does.
    if (spare < 0) x = r.x + padding.left;

    for (size_t i = 0; i < n; ++i) {
        Node* k = kids[i];
        Vec2 size = k->Size();
        if (!Near(size.x, widths[i]) || !Near(size.y, heights[i])) {
            k->SetSize({widths[i], heights[i]});
            size = {widths[i], heights[i]};
        }
        float slotW = widths[i] + slotExtra;
        float left = x + (slotW - size.x) * alignX;
        float bottom = r.y + padding.bottom + (innerH - size.y) * alignY;
        // A local position refers to the pivot: left 10, width 80 and pivot 0.5 give 50.
        Vec2 pivotPos{left + k->pivot.x * size.x, bottom + k->pivot.y * size.y};
        Vec2 cur = k->LocalPosition();
        if (!Near(cur.x, pivotPos.x) || !Near(cur.y, pivotPos.y)) k->SetLocalPosition(pivotPos);
        x += slotW + spacing;
    }
}

}  // namespace lx
