#pragma once

namespace lx {

class Node;
class Renderer;

// Draws a tree: active nodes in tree order (children over their parent), with CanvasGroup
// opacity multiplied down the tree, through each enabled component's Draw.
void RenderScene(Renderer& renderer, Node& root);

}  // namespace lx
