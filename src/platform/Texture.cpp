/*
 * Holds one picture as an ARGB surface and uploads it on demand to a renderer's texture. Get()
 * reuses the GPU copy while renderer and epoch both match; otherwise it fetches the pixels through
 * Surface(), repairs the colour of clear texels, uploads, and lets the CPU copy go if a source can
 * remake it. Invalidate() and Remake() take a new serial and drop the GPU copy, so the next Get()
 * uploads afresh.
 */
#include "platform/Texture.h"

#include <SDL.h>

#include <atomic>
#include <vector>

#include "platform/Log.h"

namespace lx {

namespace {
uint64_t NextSerial() {
    static std::atomic<uint64_t> next{0};
    return ++next;
}

// Moved on by ForgetGpuCopies(). A texture with an older _epoch may hold a dangling _texture
// pointer, which must be neither drawn nor destroyed.
std::atomic<uint64_t> g_gpuEpoch{1};

// Takes over `s`: a successful conversion frees it, so callers must keep only the returned
// pointer.
SDL_Surface* AsArgb(SDL_Surface* s) {
    if (!s || s->format->format == SDL_PIXELFORMAT_ARGB8888) return s;
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!conv) return s;
    SDL_FreeSurface(s);
    return conv;
}
}  // namespace

Texture::Texture(SDL_Surface* surface, Vec2 designSize) : _surface(AsArgb(surface)), _designSize(designSize) {
    _w = _surface ? _surface->w : 0;
    _h = _surface ? _surface->h : 0;
    if (_designSize.x <= 0 || _designSize.y <= 0) _designSize = {float(Width()), float(Height())};
    _serial = NextSerial();
}

Texture::~Texture() {
    DropGpuCopy();  // not after its renderer went: that took the GPU copy with it
    if (_surface) SDL_FreeSurface(_surface);
}


SDL_Surface* Texture::Surface() const {
    if (!_surface && _source) _surface = AsArgb(_source());
    return _surface;
}

void Texture::DropPixels() {
    if (!_source || !_surface) return;
    SDL_FreeSurface(_surface);
    _surface = nullptr;
}

size_t Texture::Bytes() const {
    // _w and _h outlive the surface, so the GPU copy still counts after DropPixels(): 256x128 is
    // 131072 bytes, 262144 with both copies.
    size_t px = size_t(_w) * size_t(_h) * 4;
    return (_surface ? px : 0) + (_texture ? px : 0);
}

void Texture::ForgetGpuCopies() { ++g_gpuEpoch; }

Color Texture::PixelAt(int x, int y) const {
    Surface();
    if (!_surface || x < 0 || y < 0 || x >= _surface->w || y >= _surface->h) return Color::Clear();
    // The pitch is in bytes, so the row is found before the cast to 32-bit texels; 0x80FF0000
    // reads as full red with alpha 128/255.
    uint32_t v = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(_surface->pixels) + y * _surface->pitch)[x];
    return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f, ((v >> 24) & 255) / 255.f};
}

void Texture::Invalidate() {
    _serial = NextSerial();
    _source = nullptr;  // the pixels were changed by hand: the source no longer makes them
    DropGpuCopy();
}

bool Texture::Remake() {
    if (!_source) return false;
    if (_surface) SDL_FreeSurface(_surface);
    _surface = nullptr;
    _serial = NextSerial();
    DropGpuCopy();
    return true;
}

void Texture::DropGpuCopy() {
    if (_texture && _epoch == g_gpuEpoch) SDL_DestroyTexture(_texture);
    _texture = nullptr;
    _owner = nullptr;
}

SDL_Texture* Texture::Get(SDL_Renderer* renderer) {
    if (!renderer) return nullptr;
    if (_texture && _owner == renderer && _epoch == g_gpuEpoch) return _texture;
    DropGpuCopy();
    if (!Surface()) return nullptr;
    // Linear filtering with straight alpha blends the colour of fully transparent texels into
    // edges (dark fringes). Give those texels their neighbours' colour in the uploaded copy;
    // the CPU pixels stay exact. A picture with no transparent texel (a background) goes up
    // as it is.
    const int w = _surface->w, h = _surface->h;
    const int stride = _surface->pitch / 4;
    const auto* src = static_cast<const uint32_t*>(_surface->pixels);
    bool anyClear = false;
    _opaque = true;
    // The scan ends at the first clear texel, since that settles both answers; a merely
    // translucent one only resets _opaque.
    for (int y = 0; y < h && !anyClear; ++y)
        for (int x = 0; x < w; ++x) {
            const uint32_t a = src[size_t(y) * stride + x] >> 24;
            if (a == 255) continue;
            _opaque = false;
            if (!a) { anyClear = true; break; }
        }
    // Averages are read from `src` and written to the duplicate, so a texel filled here never
    // feeds its neighbour's average.
    SDL_Surface* up = anyClear ? SDL_DuplicateSurface(_surface) : _surface;
    if (!up) return nullptr;
    auto* px = static_cast<uint32_t*>(up->pixels);
    for (int y = 0; anyClear && y < h; ++y)
        for (int x = 0; x < w; ++x) {
            if (src[size_t(y) * stride + x] >> 24) continue;
            uint32_t r = 0, g = 0, b = 0, n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx) {
                    int nx = x + dx, ny = y + dy;
                    if (nx < 0 || ny < 0 || nx >= w || ny >= h) continue;
                    uint32_t v = src[size_t(ny) * stride + nx];
                    if (!(v >> 24)) continue;
                    r += (v >> 16) & 255; g += (v >> 8) & 255; b += v & 255; ++n;
                }
            // The alpha byte stays 0. Two visible neighbours with red 255 and 0 give 127; with
            // none, the texel is left alone.
            if (n) px[size_t(y) * stride + x] = ((r / n) << 16) | ((g / n) << 8) | (b / n);
        }
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    _texture = SDL_CreateTextureFromSurface(renderer, up);
    if (up != _surface) SDL_FreeSurface(up);
    if (!_texture) {
        LogError() << "texture: cannot upload " << w << "x" << h << ": " << SDL_GetError();
        return nullptr;
    }
    SDL_SetTextureBlendMode(_texture, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(_texture, SDL_ScaleModeLinear);
    _owner = renderer;
    _epoch = g_gpuEpoch;
    // With a source this frees the surface, so a pointer taken earlier from Surface() must not be
    // used after Get().
    DropPixels();  // remade from the source if anyone asks for pixels
    return _texture;
}

}  // namespace lx
