/*
 * Draws a node's sprite, or a solid rectangle when there is none, tinted and optionally filled
 * only in part. Draw fits the rect to the sprite's proportions first and then applies the fill.
 * Straight fills crop the rect and texture coordinates, while a partial radial fill builds a
 * masked texture on the CPU and keeps it until its inputs change.
 */
#include "platform/Image.h"

#include <SDL.h>

#include <cmath>

#include "platform/Renderer.h"
#include "platform/Resources.h"
#include "platform/Texture.h"

namespace lx {

bool Image::SetSprite(const std::string& path) {
    Node::MarkSceneDirty();
    spritePath = path;
    if (path.empty()) {
        sprite.reset();
        return true;
    }
    sprite = Resources::LoadTexture(path);
    // After a failed load the path is empty, so a caller that compares spritePath with the wanted
    // path will try again.
    if (!sprite) spritePath.clear();
    return sprite != nullptr;
}

void Image::Draw(const DrawContext& ctx) {
    if (!ctx.renderer) return;
    Color tint = color;
    tint.a *= ctx.alpha;
    if (tint.a <= 0) return;
    Rect r = ctx.localRect;
    if (sprite && preserveAspect) {
        Vec2 ds = sprite->DesignSize();
        if (ds.x > 0 && ds.y > 0 && r.w > 0 && r.h > 0) {
            // The smaller ratio keeps the whole sprite inside: a 50x50 sprite in a 200x100 rect
            // gets k = 2 and is drawn 100x100, moved in by 50 on the left.
            float k = std::min(r.w / ds.x, r.h / ds.y);
            Rect fit{r.x + (r.w - ds.x * k) / 2, r.y + (r.h - ds.y * k) / 2, ds.x * k, ds.y * k};
            r = fit;
        }
    }
    float f = std::clamp(fillAmount, 0.f, 1.f);
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        if (f <= 0) return;
        Rect uv{0, 0, 1, 1};
        if (fillMethod == FillMethod::Horizontal) {
            // The rect and uv lose the same share, so the picture is cut rather than squeezed. At
            // f = 0.25 and width 200, x moves by 150, uv.x is 0.75 and the width becomes 50.
            if (fillFromEnd) { r.x += r.w * (1 - f); uv.x = 1 - f; }
            r.w *= f;
            uv.w = f;
        } else {
            if (fillFromEnd) { r.y += r.h * (1 - f); uv.y = 1 - f; }
            r.h *= f;
            uv.h = f;
        }
        if (sprite) ctx.renderer->DrawTexture(*sprite, ctx.world, r, tint, uv);
        else ctx.renderer->DrawSolid(ctx.world, r, tint);
        return;
    }
    // A full circle needs no mask and falls through to the plain draw at the end.
    if (fillMethod == FillMethod::Radial360 && f < 1) {
        if (f <= 0) return;
        // The solid-colour case masks a white rect at output resolution.
        float scale = ctx.renderer->DisplayScale();
        int w = sprite ? sprite->Width() : std::max(1, int(std::lround(r.w * scale)));
        int h = sprite ? sprite->Height() : std::max(1, int(std::lround(r.h * scale)));
        // The mask costs a pass over all pixels, so it is rebuilt only when the fill, the sprite
        // or the size differs.
        if (!_radialCache || _radialFill != f || _radialSource != sprite.get() || _radialW != w || _radialH != h) {
            // The sprite's surface is duplicated because the loop below overwrites alpha in place.
            SDL_Surface* s = sprite ? SDL_DuplicateSurface(sprite->Surface())
                                    : SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
            if (!s) return;
            if (!sprite) SDL_FillRect(s, nullptr, 0xFFFFFFFFu);
            // Filled clockwise from twelve o'clock; the wedge edges are anti-aliased by their
            // distance in pixels.
            const float full = 2 * 3.14159265f * f, cx = w / 2.f, cy = h / 2.f;
            auto* px = static_cast<uint32_t*>(s->pixels);
            // Pitch is in bytes and may include row padding, so rows are stepped by pitch / 4
            // pixels rather than by w.
            const int stride = s->pitch / 4;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    float dx = x + 0.5f - cx, dy = y + 0.5f - cy;
                    // Swapping the usual arguments and negating dy puts zero straight up and makes
                    // angles grow clockwise; a pixel directly to the right gets a quarter turn.
                    float theta = std::atan2(dx, -dy);
                    if (theta < 0) theta += 2 * 3.14159265f;
                    float radius = std::sqrt(dx * dx + dy * dy);
                    // Angle times radius is the arc length in pixels to the nearer edge. At radius
                    // 40, an angle of 0.01 past the start gives 0.4 + 0.5 = 0.9 coverage.
                    float cov = std::clamp(std::min(theta, full - theta) * radius + 0.5f, 0.f, 1.f);
                    if (theta > full) cov = 0;
                    uint32_t& p = px[size_t(y) * stride + x];
                    uint32_t a = uint32_t(float(p >> 24) * cov + 0.5f);
                    // Only the alpha byte changes; the colour bits stay as they were.
                    p = (a << 24) | (p & 0x00FFFFFFu);
                }
            _radialCache = std::make_shared<Texture>(s, sprite ? sprite->DesignSize() : Vec2{r.w, r.h});
            _radialFill = f;
            _radialSource = sprite.get();
            _radialW = w;
            _radialH = h;
        }
        ctx.renderer->DrawTexture(*_radialCache, ctx.world, r, tint);
        return;
    }
    if (sprite) ctx.renderer->DrawTexture(*sprite, ctx.world, r, tint);
    else ctx.renderer->DrawSolid(ctx.world, r, tint);
}

}  // namespace lx
