#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/Component.h"
#include "platform/Math.h"
#include "platform/Node.h"
#include "platform/TextLayout.h"

namespace lx {

class Texture;

// A text label. Rich text supports <color=#rrggbb>…</color> and <link=ID>…</link>; emoji in the
// text are drawn with the colour-emoji font in runs beside the display font.
class Text : public Component {
public:
    using Align = TextLayout::Align;
    using VAlign = TextLayout::VAlign;
    std::string font = "display";      // "display", "bold" or a resource path of a TTF
    float fontSize = 48;               // design pixels
    Color color{0.235f, 0.157f, 0.353f, 1};
    Align align = Align::Center;
    VAlign valign = VAlign::Middle;
    bool wrap = true;
    bool richText = true;
    bool autoShrink = false;           // shrink to fit the rect instead of overflowing
    float lineSpacing = 1.0f;
    bool raycastTarget = false;

    const std::string& GetText() const { return _text; }
    void SetText(const std::string& text);
    void SetColor(Color c) { color = c; Node::MarkSceneDirty(); }
    void SetAlpha(float a) { color.a = a; Node::MarkSceneDirty(); }
    // The text without tags, as the player reads it.
    std::string PlainText() const;
    // The ID of the <link> under a canvas point, or "" (uses the last layout).
    std::string LinkAt(Vec2 canvasPoint) const;

    void Draw(const DrawContext& ctx) override;
    bool RaycastTarget() const override { return raycastTarget; }

    // Layout cache, owned by the renderer side.
    struct LinkBox { std::string id; Rect localRect; };
    std::vector<LinkBox> linkBoxes;
    std::shared_ptr<Texture> cache;
    Rect cacheRect;                    // where `cache` goes in node-local space (may exceed the rect)
    std::string cacheKey;
private:
    std::vector<LinkBox> ComputeLinkBoxes(Rect localRect, float scale) const;
    std::string _text;
    std::string _keyScratch;
    Vec2 _cachedAt;  // the rect's corner that cacheRect and linkBoxes were placed for
};

}  // namespace lx
