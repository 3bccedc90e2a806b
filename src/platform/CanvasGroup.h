#pragma once
#include "platform/Component.h"
#include "platform/Node.h"

namespace lx {

// Opacity and input switch for a whole subtree.
class CanvasGroup : public Component {
public:
    float alpha = 1;
    bool interactable = true;
    bool blocksRaycasts = true;
    void SetAlpha(float a) { alpha = a; Node::MarkSceneDirty(); }
};

}  // namespace lx
