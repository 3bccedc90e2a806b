#include "platform/Text.h"

#include <cmath>

#include "platform/Renderer.h"
#include "platform/TextLayout.h"
#include "platform/Texture.h"

namespace lx {

namespace {
TextLayout::Style StyleOf(const Text& t) {
    TextLayout::Style s;
    s.font = t.font;
    s.fontSize = t.fontSize;
    // Opacity is applied when drawing so fades do not re-render the text.
    s.color = {t.color.r, t.color.g, t.color.b, 1};
    s.align = t.align;
    s.valign = t.valign;
    s.wrap = t.wrap;
    s.richText = t.richText;
    s.autoShrink = t.autoShrink;
    s.lineSpacing = t.lineSpacing;
    return s;
}

// Box pixels (y-down from the rect's top-left) -> node-local (y-up).
Rect ToLocal(Rect px, Rect local, float scale) {
    return {local.x + px.x / scale, local.y + local.h - (px.y + px.h) / scale, px.w / scale, px.h / scale};
}
}  // namespace

void Text::SetText(const std::string& text) {
    if (text == _text) return;
    _text = text;
    Node::MarkSceneDirty();
}

std::string Text::PlainText() const { return richText ? TextLayout::StripTags(_text) : _text; }

std::vector<Text::LinkBox> Text::ComputeLinkBoxes(Rect localRect, float scale) const {
    std::vector<LinkBox> out;
    auto layout = TextLayout::Layout(_text, StyleOf(*this), {localRect.w, localRect.h}, scale);
    for (auto& l : layout.links) out.push_back({l.id, ToLocal(l.box, localRect, scale)});
    return out;
}

std::string Text::LinkAt(Vec2 canvasPoint) const {
    Node* node = GetNode();
    if (!node) return "";
    Vec2 local = node->WorldToLocal(canvasPoint);
    // Before the first draw of this text there is no layout yet; make one at design size.
    bool drawn = cacheKey.compare(0, _text.size() + 1, _text + '\x1f') == 0;
    std::vector<LinkBox> fresh;
    if (!drawn) fresh = ComputeLinkBoxes(node->LocalRect(), 1);
    for (auto& b : drawn ? linkBoxes : fresh)
        if (b.localRect.Contains(local)) return b.id;
    return "";
}

void Text::Draw(const DrawContext& ctx) {
    if (_text.empty()) {
        cache.reset();
        cacheKey.clear();
        linkBoxes.clear();
        return;
    }
    if (!ctx.renderer) return;
    float scale = ctx.renderer->DisplayScale();
    Rect r = ctx.localRect;
    if (r.w <= 0 || r.h <= 0 || scale <= 0) return;
    // Raw bytes, not formatted numbers: this runs for every text on every recorded frame.
    std::string& key = _keyScratch;
    key.assign(_text);
    key += '\x1f';
    key += font;
    auto put = [&key](auto v) { key.append(reinterpret_cast<const char*>(&v), sizeof v); };
    put(fontSize); put(color.r); put(color.g); put(color.b);
    put(uint8_t(int(align) | int(valign) << 3 | wrap << 6 | richText << 7)); put(autoShrink);
    // The rect's size, not its place: a moving pivot (an icon that bobs) shifts the same pixels.
    put(lineSpacing); put(r.w); put(r.h); put(scale);
    if (key == cacheKey && cache && (r.x != _cachedAt.x || r.y != _cachedAt.y)) {
        const Vec2 d{r.x - _cachedAt.x, r.y - _cachedAt.y};
        cacheRect.x += d.x;
        cacheRect.y += d.y;
        for (auto& l : linkBoxes) { l.localRect.x += d.x; l.localRect.y += d.y; }
        _cachedAt = {r.x, r.y};
    }
    if (key != cacheKey || !cache) {
        TextLayout::Style style = StyleOf(*this);
        auto layout = TextLayout::Layout(_text, style, {r.w, r.h}, scale);
        // The texture covers the rect and any overflowing text.
        float boxW = r.w * scale, boxH = r.h * scale;
        float x0 = std::floor(std::min(0.f, layout.bounds.x)), y0 = std::floor(std::min(0.f, layout.bounds.y));
        float x1 = std::ceil(std::max(boxW, layout.bounds.x + layout.bounds.w));
        float y1 = std::ceil(std::max(boxH, layout.bounds.y + layout.bounds.h));
        RasterCanvas canvas(std::max(1, int(x1 - x0)), std::max(1, int(y1 - y0)));
        TextLayout::Paint(layout, style, canvas, {x0, y0});
        Rect px{x0, y0, float(canvas.Width()), float(canvas.Height())};
        cacheRect = ToLocal(px, r, scale);
        cache = std::make_shared<Texture>(canvas.ToSurface(), Vec2{cacheRect.w, cacheRect.h});
        // Once uploaded only the GPU copy stays; the same layout paints the pixels again.
        cache->SetPixelSource([text = _text, style, box = Vec2{r.w, r.h}, scale, x0, y0, w = canvas.Width(), h = canvas.Height()] {
            RasterCanvas again(w, h);
            TextLayout::Paint(TextLayout::Layout(text, style, box, scale), style, again, {x0, y0});
            return again.ToSurface();
        });
        linkBoxes.clear();
        for (auto& l : layout.links) linkBoxes.push_back({l.id, ToLocal(l.box, r, scale)});
        cacheKey = key;
        _cachedAt = {r.x, r.y};
    }
    ctx.renderer->DrawTexture(*cache, ctx.world, cacheRect, {1, 1, 1, color.a * ctx.alpha});
}

}  // namespace lx
