/*
 * Walks the node tree depth first, building for each visible node a DrawContext that its enabled
 * components draw with before its children do. RenderScene seeds the walk with the parent's world
 * matrix, so a subtree lands where it sits in the full tree, while opacity starts at 1.
 */
#include "platform/SceneRenderer.h"

#include "platform/CanvasGroup.h"
#include "platform/Node.h"
#include "platform/Renderer.h"

namespace lx {

namespace {
void DrawNode(Renderer& renderer, Node& node, const Affine& parentWorld, float parentAlpha) {
    if (!node.ActiveSelf()) return;
    float alpha = parentAlpha;
    for (auto& c : node.Components())
        if (auto* group = dynamic_cast<CanvasGroup*>(c.get()); group && group->Enabled()) alpha *= group->alpha;
    // Children multiply into this value, so zero hides the whole subtree; nested groups of 0.5 and
    // 0.5 leave 0.25.
    if (alpha <= 0) return;
    DrawContext ctx;
    ctx.renderer = &renderer;
    ctx.world = parentWorld * node.LocalMatrix();
    ctx.localRect = node.LocalRect();
    ctx.alpha = alpha;
    for (auto& c : node.Components())
        if (c->Enabled()) {
            renderer.SetDrawOwner(c.get());
            c->Draw(ctx);
        }
    for (auto& child : node.Children()) DrawNode(renderer, *child, ctx.world, alpha);
}
}  // namespace

void RenderScene(Renderer& renderer, Node& root) {
    Affine parent = root.Parent() ? root.Parent()->WorldMatrix() : Affine{};
    DrawNode(renderer, root, parent, 1);
}

}  // namespace lx
