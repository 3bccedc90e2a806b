#pragma once
#include <memory>
#include <string>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"

namespace lx {

class Texture;

// Draws a sprite (or a plain colour rect when no sprite) over the node's rect.
class Image : public Component {
public:
    enum class FillMethod { None, Horizontal, Vertical, Radial360 };
    std::shared_ptr<Texture> sprite;   // null: solid colour
    std::string spritePath;            // resource path the sprite came from ("" if set in code)
    Color color = Color::White();
    float fillAmount = 1;              // 0..1, used when fillMethod != None
    FillMethod fillMethod = FillMethod::None;
    bool fillFromEnd = false;          // Horizontal: from the right; Vertical: from the top
    bool preserveAspect = false;
    bool raycastTarget = true;

    // Loads the sprite by resource path ("Sprites/PuzzleImages/12"); empty path clears it.
    // Returns false (and leaves the sprite empty) when the resource does not exist.
    bool SetSprite(const std::string& path);
    void SetColor(Color c) { color = c; Node::MarkSceneDirty(); }
    void SetAlpha(float a) { color.a = a; Node::MarkSceneDirty(); }
    void SetFillAmount(float f) { fillAmount = f < 0 ? 0 : (f > 1 ? 1 : f); Node::MarkSceneDirty(); }

    void Draw(const DrawContext& ctx) override;
    bool RaycastTarget() const override { return raycastTarget; }

private:
    // Radial fill: the sprite (or a white rect) with the unfilled wedge cut away, re-made only
    // when the amount, the sprite or the pixel size changes.
    std::shared_ptr<Texture> _radialCache;
    const Texture* _radialSource = nullptr;
    float _radialFill = -1;
    int _radialW = 0, _radialH = 0;
};

}  // namespace lx
