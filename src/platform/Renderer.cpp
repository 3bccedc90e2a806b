#include "platform/Renderer.h"

#include <SDL.h>
#include <SDL_image.h>

#include <cmath>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Texture.h"

namespace lx {

namespace {
void SetDrawColor(SDL_Renderer* r, Color c) { SDL_SetRenderDrawColor(r, c.R8(), c.G8(), c.B8(), c.A8()); }
}  // namespace

Renderer::Renderer() = default;
Renderer::~Renderer() { Shutdown(); }

bool Renderer::Init(const Options& o) {
    Shutdown();
    if (!SDL_WasInit(SDL_INIT_VIDEO)) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            LogError() << "renderer: SDL video init failed: " << SDL_GetError();
            return false;
        }
        _ownsSdl = true;
    }
    IMG_Init(IMG_INIT_PNG);
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    int w = o.width, h = o.height;
    if (w <= 0 || h <= 0) {
        float s = o.headless ? o.headlessScale : 0.5f;
        w = std::max(1, int(std::lround(kDesignWidth * s)));
        h = std::max(1, int(std::lround(kDesignHeight * s)));
    }
    Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_RESIZABLE | (o.headless ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    _window = SDL_CreateWindow(o.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!_window) {
        LogError() << "renderer: cannot create window: " << SDL_GetError();
        return false;
    }
    // Hardware first; under the offscreen video driver GL comes through EGL (llvmpipe).
    struct Choice { const char* name; Uint32 flags; };
    const Choice order[] = {{"opengles2", SDL_RENDERER_ACCELERATED}, {"opengl", SDL_RENDERER_ACCELERATED},
                            {"software", SDL_RENDERER_SOFTWARE}};
    for (const Choice& c : order) {
        if (!o.driver.empty() && o.driver != c.name) continue;
        int index = -1;
        for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
            SDL_RendererInfo info;
            if (SDL_GetRenderDriverInfo(i, &info) == 0 && std::string(info.name) == c.name) index = i;
        }
        if (index < 0) continue;
        _renderer = SDL_CreateRenderer(_window, index, c.flags);
        if (_renderer) {
            _driver = c.name;
            break;
        }
        LogInfo() << "renderer: " << c.name << " unavailable: " << SDL_GetError();
    }
    if (!_renderer) {
        LogError() << "renderer: no render driver worked: " << SDL_GetError();
        Shutdown();
        return false;
    }
    SDL_SetRenderDrawBlendMode(_renderer, SDL_BLENDMODE_BLEND);
    SDL_Surface* white = SDL_CreateRGBSurfaceWithFormat(0, 1, 1, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(white, nullptr, 0xFFFFFFFFu);
    _white = std::make_unique<Texture>(white);
    UpdateViewport();
    LogInfo() << "renderer: " << _driver << ", output " << _outW << "x" << _outH << ", scale " << _scale;
    return true;
}

void Renderer::Shutdown() {
    _white.reset();
    if (_renderer) SDL_DestroyRenderer(_renderer);
    if (_window) SDL_DestroyWindow(_window);
    _renderer = nullptr;
    _window = nullptr;
    if (_ownsSdl) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    _ownsSdl = false;
}

void Renderer::SetWindowSize(int w, int h) {
    if (!_window) return;
    SDL_SetWindowSize(_window, w, h);
    UpdateViewport();
}

void Renderer::UpdateViewport() {
    if (!_renderer) return;
    SDL_GetRendererOutputSize(_renderer, &_outW, &_outH);
    SDL_GetWindowSize(_window, &_winW, &_winH);
    if (_outW <= 0 || _outH <= 0) return;
    _scale = std::min(_outW / kDesignWidth, _outH / kDesignHeight);
    _offX = (_outW - kDesignWidth * _scale) / 2;
    _offY = (_outH - kDesignHeight * _scale) / 2;
    Resources::SetDisplayScale(_scale);
}

Vec2 Renderer::CanvasToOutput(Vec2 p) const { return {_offX + p.x * _scale, _offY + (kDesignHeight - p.y) * _scale}; }

Vec2 Renderer::WindowToCanvas(Vec2 wp) const {
    float kx = _winW > 0 ? float(_outW) / _winW : 1, ky = _winH > 0 ? float(_outH) / _winH : 1;
    Vec2 o{wp.x * kx, wp.y * ky};
    return {(o.x - _offX) / _scale, kDesignHeight - (o.y - _offY) / _scale};
}

Vec2 Renderer::CanvasToWindow(Vec2 cp) const {
    float kx = _winW > 0 ? float(_outW) / _winW : 1, ky = _winH > 0 ? float(_outH) / _winH : 1;
    Vec2 o = CanvasToOutput(cp);
    return {o.x / kx, o.y / ky};
}

void Renderer::Clear() {
    if (!_renderer) return;
    SDL_RenderSetClipRect(_renderer, nullptr);
    SetDrawColor(_renderer, letterboxColor);
    SDL_RenderClear(_renderer);
    // Whole pixels so the canvas edge is the same on every backend.
    SDL_Rect canvas{int(std::lround(_offX)), int(std::lround(_offY)), int(std::lround(kDesignWidth * _scale)),
                    int(std::lround(kDesignHeight * _scale))};
    SetDrawColor(_renderer, canvasColor);
    SDL_RenderFillRect(_renderer, &canvas);
    SDL_RenderSetClipRect(_renderer, &canvas);
}

void Renderer::Present() {
    if (_renderer) SDL_RenderPresent(_renderer);
}

bool Renderer::Screenshot(const std::string& path) {
    if (!_renderer) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, _outW, _outH, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    bool ok = SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (ok) {
        // The frame is opaque; some backends leave alpha undefined.
        auto* px = static_cast<uint32_t*>(s->pixels);
        for (int i = 0, n = s->pitch / 4 * s->h; i < n; ++i) px[i] |= 0xFF000000u;
        ok = IMG_SavePNG(s, path.c_str()) == 0;
    }
    if (!ok) LogError() << "renderer: screenshot " << path << " failed: " << SDL_GetError();
    SDL_FreeSurface(s);
    return ok;
}

void Renderer::DrawTexture(Texture& texture, const Affine& worldIn, Rect localRect, Color tint, Rect srcUV) {
    if (!_renderer || localRect.w <= 0 || localRect.h <= 0 || tint.a <= 0) return;
    if (srcUV.w <= 0 || srcUV.h <= 0) return;
    SDL_Texture* t = texture.Get(_renderer);
    if (!t) return;
    Affine world = worldIn;
    Vec2 centre = world.Apply(localRect.Center());
    // A mirrored transform is a horizontal flip of an unmirrored one.
    bool flip = world.a * world.d - world.b * world.c < 0;
    if (flip) world = world * Affine::Scale({-1, 1});
    Vec2 k = world.ScaleFactors();
    float w = localRect.w * k.x * _scale, h = localRect.h * k.y * _scale;
    if (w <= 0 || h <= 0) return;
    Vec2 c = CanvasToOutput(centre);
    SDL_FRect dst{c.x - w / 2, c.y - h / 2, w, h};
    SDL_FPoint pivot{w / 2, h / 2};
    int tw = texture.Width(), th = texture.Height();
    SDL_Rect src{int(std::lround(srcUV.x * tw)), int(std::lround((1 - srcUV.y - srcUV.h) * th)),
                 std::max(1, int(std::lround(srcUV.w * tw))), std::max(1, int(std::lround(srcUV.h * th)))};
    SDL_SetTextureColorMod(t, tint.R8(), tint.G8(), tint.B8());
    SDL_SetTextureAlphaMod(t, tint.A8());
    // Canvas rotation is counter-clockwise in y-up; SDL turns clockwise in y-down.
    SDL_RenderCopyExF(_renderer, t, &src, &dst, -world.RotationDeg(), &pivot, flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void Renderer::DrawSolid(const Affine& world, Rect localRect, Color color) {
    if (_white) DrawTexture(*_white, world, localRect, color);
}

}  // namespace lx
