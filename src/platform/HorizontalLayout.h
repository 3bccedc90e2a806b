#pragma once
#include "platform/Component.h"

namespace lx {

// Arranges active children left to right inside the node's rect. Re-evaluated every frame
// but only writes (and marks the scene dirty) when a child's place or size actually changes,
// so adding, hiding or resizing children is picked up without calls. While `frozen` it
// leaves children alone, so tweens can own their positions.
class HorizontalLayout : public Component {
public:
    enum class Alignment { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
                           LowerLeft, LowerCenter, LowerRight };
    struct Padding { float left = 0, right = 0, top = 0, bottom = 0; };

    float spacing = 0;
    Padding padding;
    Alignment childAlignment = Alignment::UpperLeft;
    // Width: with force-expand the children share the inner width equally; height: children
    // take the inner height.
    bool controlChildWidth = false;
    bool controlChildHeight = false;
    // Without size control, spare width is shared out as wider slots (children keep their
    // size and sit in their slot by the alignment). Vertically a child always sits in the
    // inner height by the alignment, so there is no height counterpart.
    bool childForceExpandWidth = false;
    bool frozen = false;

    // Lays the children out now (ScrollSnap and tests call it before reading positions).
    void Rebuild();
    void Update() override { if (!frozen) Rebuild(); }
    void Start() override { if (!frozen) Rebuild(); }
};

}  // namespace lx
