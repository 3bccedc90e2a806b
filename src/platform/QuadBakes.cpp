#include "platform/QuadBakes.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/Texture.h"

namespace lx {

namespace {
size_t Mix(size_t h, uint64_t v) { return h ^ (std::hash<uint64_t>()(v) + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2)); }
uint32_t Bits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}
}  // namespace

size_t QuadBakes::KeyHash::operator()(const Key& k) const {
    size_t h = std::hash<uint64_t>()(k.serial);
    for (float f : {k.dx, k.dy, k.dw, k.dh, k.angle}) h = Mix(h, Bits(f));
    for (int i : {k.sx, k.sy, k.sw, k.sh}) h = Mix(h, uint32_t(i));
    return Mix(h, uint64_t(k.flip) << 1 | uint64_t(k.fill));
}

QuadBakes::~QuadBakes() { Clear(); }

bool QuadBakes::Resampled(const DrawCmd& q, const void* whiteTexture) {
    if (q.texture == whiteTexture) return q.angle != 0;  // plain rectangles are filled
    // SDL truncates the destination size; any other size than the source's is a stretch.
    return q.angle != 0 || q.flip || int(q.dw) != q.sw || int(q.dh) != q.sh;
}

QuadBakes::Key QuadBakes::KeyOf(const DrawCmd& q) {
    // -0 and 0 draw alike.
    return {q.serial, q.dx, q.dy, q.dw, q.dh, q.angle == 0 ? 0.f : q.angle, q.sx, q.sy, q.sw, q.sh, q.flip, q.fill};
}

bool QuadBakes::Covers(const DrawCmd& q) const { return _bakes.contains(KeyOf(q)); }

bool QuadBakes::Make(SDL_Renderer* r, const DrawCmd& q, const PixelRect& area, const PixelRect& screen, Bake& bake) {
    SDL_Texture* src = q.texture->Get(r);
    if (!src) return false;
    // Everything the quad can touch, with room for SDL's own rounding of the turned corners.
    int x0 = std::min(q.bounds.x, int(std::floor(q.dx))) - 2, y0 = std::min(q.bounds.y, int(std::floor(q.dy))) - 2;
    int x1 = std::max(q.bounds.x + q.bounds.w, int(std::ceil(q.dx + q.dw))) + 2;
    int y1 = std::max(q.bounds.y + q.bounds.h, int(std::ceil(q.dy + q.dh))) + 2;
    bake.crop = PixelRect{x0, y0, x1 - x0, y1 - y0}.Intersect(area);
    // SDL truncates destinations toward zero: placed at an origin of 0, or left of and above
    // every coordinate it rounds, the baked copy lands on the very pixels a direct draw would.
    // It reaches the output's edge exactly where the quad does, so SDL scales it the same way.
    const int ox = std::max(0, x0), oy = std::max(0, y0);
    bake.at = {ox, oy, std::min(x1, screen.w) - ox, std::min(y1, screen.h) - oy};
    if (bake.crop.Empty() || bake.at.Empty()) return false;
    SDL_Texture* t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, bake.at.w, bake.at.h);
    if (!t) return false;
    SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
    SDL_SetRenderTarget(r, t);
    SDL_SetRenderDrawColor(r, 0, 0, 0, 0);
    SDL_RenderClear(r);
    SDL_Rect clip{bake.crop.x - ox, bake.crop.y - oy, bake.crop.w, bake.crop.h};
    SDL_RenderSetClipRect(r, &clip);
    // Copied, not blended, untinted: the tint and the blend come with each draw of the bake.
    SDL_BlendMode mode = SDL_BLENDMODE_BLEND;
    SDL_GetTextureBlendMode(src, &mode);
    SDL_SetTextureBlendMode(src, SDL_BLENDMODE_NONE);
    SDL_SetTextureColorMod(src, 255, 255, 255);
    SDL_SetTextureAlphaMod(src, 255);
    SDL_FRect dst{q.dx - float(ox), q.dy - float(oy), q.dw, q.dh};
    SDL_FPoint pivot{q.dw / 2, q.dh / 2};
    SDL_Rect from{q.sx, q.sy, q.sw, q.sh};
    if (q.angle == 0 && !q.flip) SDL_RenderCopyF(r, src, &from, &dst);
    else SDL_RenderCopyExF(r, src, &from, &dst, q.angle, &pivot, q.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
    SDL_RenderFlush(r);
    SDL_SetTextureBlendMode(src, mode);
    SDL_SetRenderTarget(r, nullptr);
    bake.texture = t;
    bake.bytes = size_t(bake.at.w) * size_t(bake.at.h) * 4;
    _bytes += bake.bytes;
    return true;
}

bool QuadBakes::Draw(SDL_Renderer* r, const DrawCmd& q, const PixelRect& clip, const PixelRect& area, const PixelRect& screen) {
    auto it = _bakes.find(KeyOf(q));
    if (it == _bakes.end()) return false;
    Bake& bake = it->second;
    if (!bake.texture && !Make(r, q, area, screen, bake)) {
        _bakes.erase(it);
        return false;
    }
    PixelRect c = clip.Intersect(bake.crop);
    if (c.Empty()) return true;
    SDL_Rect sc{c.x, c.y, c.w, c.h};
    SDL_RenderSetClipRect(r, &sc);
    SDL_SetTextureColorMod(bake.texture, Uint8(q.rgba >> 24), Uint8(q.rgba >> 16), Uint8(q.rgba >> 8));
    SDL_SetTextureAlphaMod(bake.texture, Uint8(q.rgba));
    SDL_Rect dst{bake.at.x, bake.at.y, bake.at.w, bake.at.h};
    SDL_RenderCopy(r, bake.texture, nullptr, &dst);
    return true;
}

void QuadBakes::EndFrame(const DisplayList& list, const void* whiteTexture) {
    ++_frame;
    for (const DrawCmd& q : list)
        if (Resampled(q, whiteTexture)) _bakes[KeyOf(q)].lastFrame = _frame;
    for (auto it = _bakes.begin(); it != _bakes.end();) {
        Bake& b = it->second;
        if (b.lastFrame + kKeptFrames > _frame) {
            ++it;
            continue;
        }
        if (b.texture) SDL_DestroyTexture(b.texture);
        _bytes -= b.bytes;
        it = _bakes.erase(it);
    }
}

void QuadBakes::Clear() {
    for (auto& [key, b] : _bakes)
        if (b.texture) SDL_DestroyTexture(b.texture);
    _bakes.clear();
    _bytes = 0;
}

size_t QuadBakes::Count() const {
    return size_t(std::count_if(_bakes.begin(), _bakes.end(), [](auto& kv) { return kv.second.texture != nullptr; }));
}

}  // namespace lx
