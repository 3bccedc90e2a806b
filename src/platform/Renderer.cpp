#include "platform/Renderer.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(LEXORRA_HAVE_X11)
#include <X11/Xlib.h>
#endif
#include <SDL_image.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cctype>
#include <cmath>
#include <filesystem>

#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Texture.h"

namespace lx {

namespace {
void SetDrawColor(SDL_Renderer* r, Color c) { SDL_SetRenderDrawColor(r, c.R8(), c.G8(), c.B8(), c.A8()); }

// A missing /dev/dri gives an end iterator through `ec` instead of an exception, so the loop is
// skipped. rfind from position 0 is a prefix test: "renderD128" matches, "card0" does not.
bool GpuDevicePresent() {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator("/dev/dri", ec))
        if (e.path().filename().string().rfind("renderD", 0) == 0) return true;
    return std::filesystem::exists("/dev/nvidia0", ec);
}

// An X server without DRI (Xvfb, a remote display) gives GL only through Mesa's CPU
// rasteriser; asking it that way costs one round-trip instead of loading the GL driver
// (tens of MiB that stay mapped after switching to software).
bool DisplayRendersDirectly(SDL_Window* window) {
#if defined(LEXORRA_HAVE_X11)
    SDL_SysWMinfo wm;
    // SDL checks this version to know the layout of the struct, so it has to be filled in before
    // the query.
    SDL_VERSION(&wm.version);
    // When the window is not on X11 or SDL cannot tell, the answer is yes and GL gets its try.
    if (!SDL_GetWindowWMInfo(window, &wm) || wm.subsystem != SDL_SYSWM_X11) return true;
    int opcode = 0, event = 0, error = 0;
    return XQueryExtension(wm.info.x11.display, "DRI3", &opcode, &event, &error) ||
           XQueryExtension(wm.info.x11.display, "DRI2", &opcode, &event, &error);
#else
    (void)window;
    return true;
#endif
}

// A page has no /dev to look at, and WebGL is the browser's to place on its GPU. It must be
// chosen there: SDL's software renderer puts the window's points, not its device pixels, on
// the canvas, so a phone would see the game in the top-left corner of its screen.
constexpr bool InBrowser() {
#ifdef __EMSCRIPTEN__
    return true;
#else
    return false;
#endif
}

// Finds the driver's index by name because SDL numbers the drivers it was built with, and the
// numbers differ between builds. Returns null for an unknown name as well as for a failed
// creation; only the second is logged.
SDL_Renderer* CreateDriver(SDL_Window* window, const std::string& name) {
    int index = -1;
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info;
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && name == info.name) index = i;
    }
    if (index < 0) return nullptr;
    if (name == "software") {
        // Plain shared-memory window pixels: SDL would otherwise put the window surface on a
        // GL texture, loading the GL driver this renderer is meant to avoid.
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    }
    SDL_Renderer* r = SDL_CreateRenderer(window, index, name == "software" ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED);
    if (!r) LogInfo() << "renderer: " << name << " unavailable: " << SDL_GetError();
    return r;
}

// The GL renderer just made has its context current.
std::string ReadGlRenderer() {
    using GetString = const unsigned char* (*)(unsigned);
    // Looked up at run time, so this code needs no link to a GL library. If the function or its
    // result is null, the name comes back empty, which IsCpuRasteriser treats as not a CPU
    // rasteriser.
    auto fn = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    const unsigned char* s = fn ? fn(0x1F01 /* GL_RENDERER */) : nullptr;
    return s ? reinterpret_cast<const char*>(s) : "";
}

SDL_Rect ToSdl(const PixelRect& r) { return {r.x, r.y, r.w, r.h}; }

#ifdef __EMSCRIPTEN__
// The page's safe-area insets in CSS pixels (pre.js measures env(safe-area-inset-*)).
Renderer::Insets PageSafeInsets() {
    auto side = [](int i) {
        return float(EM_ASM_DOUBLE({
            var f = Module['lexorraSafeInsets'];
            return f ? f()[$0] : 0;
        }, i));
    };
    return {side(0), side(1), side(2), side(3)};
}
#endif
}  // namespace

// Lower-cases the string and searches for known names anywhere in it, so "Mesa LLVMpipe" matches
// "llvmpipe". The cast to unsigned char is needed because tolower is undefined for negative
// values.
bool Renderer::IsCpuRasteriser(const std::string& glRenderer) {
    std::string g;
    for (char c : glRenderer) g += char(std::tolower((unsigned char)c));
    for (const char* name : {"llvmpipe", "softpipe", "swrast", "software rasterizer", "lavapipe"})
        if (g.find(name) != std::string::npos) return true;
    return false;
}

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
    const bool autoChoice = o.driver.empty() || o.driver == "auto";
    // Without a render node (or a vendor device), or on a display that cannot render directly,
    // Mesa can only rasterise on the CPU: no need to load a GL driver just to learn that.
    if (autoChoice && !InBrowser() && (!GpuDevicePresent() || !DisplayRendersDirectly(_window))) {
        _glRenderer = GpuDevicePresent() ? "(display without direct rendering)" : "(no GPU device)";
        _renderer = CreateDriver(_window, "software");
    } else {
        for (const char* name : {"opengles2", "opengl", "software"}) {
            if (!autoChoice && o.driver != name) continue;
            _renderer = CreateDriver(_window, name);
            if (!_renderer) continue;
            if (std::string(name) != "software") _glRenderer = ReadGlRenderer();
            if (autoChoice && std::string(name) != "software" && IsCpuRasteriser(_glRenderer)) {
                LogInfo() << "renderer: GL is " << _glRenderer << ", a CPU rasteriser: using software";
                Texture::ForgetGpuCopies();
                SDL_DestroyRenderer(_renderer);
                _renderer = CreateDriver(_window, "software");
            }
            break;
        }
    }
    if (_renderer) {
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(_renderer, &info) == 0) _driver = info.name;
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
    _density = std::max(1, o.density);
    UpdateViewport();
    LogInfo() << "renderer: " << _driver << (_glRenderer.empty() ? "" : " (GL: " + _glRenderer + ")") << ", output " << _outW << "x" << _outH << ", scale " << _scale;
    return true;
}

void Renderer::Shutdown() {
    _bakes.Clear();
    _white.reset();
    if (_frame) SDL_DestroyTexture(_frame);
    _frame = nullptr;
    _frameW = _frameH = 0;
    _recording = nullptr;
    if (_renderer) {
        Texture::ForgetGpuCopies();  // they die with the renderer; a later one uploads anew
        SDL_DestroyRenderer(_renderer);
    }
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

void Renderer::SetSafeInsets(Insets windowPoints) {
    _insets = windowPoints;
    UpdateViewport();
}

void Renderer::UpdateViewport() {
    if (!_renderer) return;
    // The software renderer reports a render target's size while one is set.
    SDL_Texture* target = SDL_GetRenderTarget(_renderer);
    if (target) SDL_SetRenderTarget(_renderer, nullptr);
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(_renderer, &w, &h);
    if (target) SDL_SetRenderTarget(_renderer, target);
    _clip = {-1, -1, -1, -1};
    _bakes.Clear();
    SDL_GetWindowSize(_window, &_winW, &_winH);
    _outW = w * _density;
    _outH = h * _density;
#ifdef __EMSCRIPTEN__
    _insets = PageSafeInsets();
#endif
    if (_outW <= 0 || _outH <= 0) return;
    // Insets come in window points; the layout is in output pixels.
    const float kx = _winW > 0 ? float(_outW) / _winW : 1, ky = _winH > 0 ? float(_outH) / _winH : 1;
    const float left = _insets.left * kx, top = _insets.top * ky;
    const float w0 = std::max(1.f, _outW - left - _insets.right * kx), h0 = std::max(1.f, _outH - top - _insets.bottom * ky);
    _scale = std::min(w0 / kDesignWidth, h0 / kDesignHeight);
    _offX = left + (w0 - kDesignWidth * _scale) / 2;
    _offY = top + (h0 - kDesignHeight * _scale) / 2;
    Resources::SetDisplayScale(_scale);
    Resources::SetScreenSize(int(_outW), int(_outH));
}

Vec2 Renderer::CanvasToOutput(Vec2 p) const { return {_offX + p.x * _scale, _offY + (kDesignHeight - p.y) * _scale}; }

Vec2 Renderer::WindowToCanvas(Vec2 wp) const {
    // Output pixels per window point, more than 1 on a high-DPI display. With 540 points over 1080
    // pixels kx is 2, so point 270 is pixel 540. An unknown window size falls back to 1.
    float kx = _winW > 0 ? float(_outW) / _winW : 1, ky = _winH > 0 ? float(_outH) / _winH : 1;
    Vec2 o{wp.x * kx, wp.y * ky};
    return {(o.x - _offX) / _scale, kDesignHeight - (o.y - _offY) / _scale};
}

Vec2 Renderer::CanvasToWindow(Vec2 cp) const {
    float kx = _winW > 0 ? float(_outW) / _winW : 1, ky = _winH > 0 ? float(_outH) / _winH : 1;
    Vec2 o = CanvasToOutput(cp);
    return {o.x / kx, o.y / ky};
}

void Renderer::BeginWindowFrame() {
    if (!Emulated() || !EnsureFrameTexture() || SDL_GetRenderTarget(_renderer) == _frame) return;
    SDL_SetRenderTarget(_renderer, _frame);
    _clip = {-1, -1, -1, -1};
}

void Renderer::SetClip(const PixelRect& r) {
    if (r == _clip) return;
    _clip = r;
    SDL_Rect c = ToSdl(r);
    SDL_RenderSetClipRect(_renderer, &c);
}

void Renderer::Clear() {
    if (!_renderer) return;
    BeginWindowFrame();
    SDL_RenderSetClipRect(_renderer, nullptr);
    _clip = {-1, -1, -1, -1};
    SetDrawColor(_renderer, canvasColor);
    SDL_RenderClear(_renderer);
}

void Renderer::ShowFrameTexture() {
    SDL_SetRenderTarget(_renderer, nullptr);
    SDL_RenderSetClipRect(_renderer, nullptr);
    _clip = {-1, -1, -1, -1};
    SDL_RenderCopy(_renderer, _frame, nullptr, nullptr);
    SDL_RenderPresent(_renderer);
}

void Renderer::Present() {
    if (!_renderer) return;
    if (Emulated() && _frame && SDL_GetRenderTarget(_renderer) == _frame) ShowFrameTexture();
    else SDL_RenderPresent(_renderer);
}

bool Renderer::Screenshot(const std::string& path) {
    if (!_renderer) return false;
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, _outW, _outH, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return false;
    bool ok = SDL_RenderReadPixels(_renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, s->pixels, s->pitch) == 0;
    if (ok) {
        // The frame is opaque; some backends leave alpha undefined.
        auto* px = static_cast<uint32_t*>(s->pixels);
        // Counting by pitch covers padding at the row ends too, so one flat loop reaches every
        // pixel.
        for (int i = 0, n = s->pitch / 4 * s->h; i < n; ++i) px[i] |= 0xFF000000u;
        ok = IMG_SavePNG(s, path.c_str()) == 0;
    }
    if (!ok) LogError() << "renderer: screenshot " << path << " failed: " << SDL_GetError();
    SDL_FreeSurface(s);
    return ok;
}

bool Renderer::MakeQuad(Texture& texture, const Affine& worldIn, Rect localRect, Color tint, Rect srcUV, DrawCmd& q) const {
    if (!_renderer || localRect.w <= 0 || localRect.h <= 0 || tint.a <= 0) return false;
    if (srcUV.w <= 0 || srcUV.h <= 0 || texture.Width() <= 0 || texture.Height() <= 0) return false;
    Affine world = worldIn;
    Vec2 centre = world.Apply(localRect.Center());
    // A mirrored transform is a horizontal flip of an unmirrored one.
    bool flip = world.a * world.d - world.b * world.c < 0;
    if (flip) world = world * Affine::Scale({-1, 1});
    Vec2 k = world.ScaleFactors();
    float w = localRect.w * k.x * _scale, h = localRect.h * k.y * _scale;
    if (!(w > 0) || !(h > 0)) return false;
    Vec2 c = CanvasToOutput(centre);
    // Canvas rotation is counter-clockwise in y-up; SDL turns clockwise in y-down.
    q.angle = -world.RotationDeg();
    // A quad the size of the design area (a screen's background, a popup's dim) stands for the
    // whole screen: it is stretched about the design area's centre onto the output, so one that
    // slides in from the edge still starts just outside the screen.
    q.fill = std::fabs(q.angle) < 1e-3f && std::fabs(localRect.w * k.x - kDesignWidth) < 0.5f &&
             std::fabs(localRect.h * k.y - kDesignHeight) < 0.5f;
    if (q.fill) {
        q.angle = 0;
        const float fx = _outW / (kDesignWidth * _scale), fy = _outH / (kDesignHeight * _scale);
        const Vec2 mid{_offX + kDesignWidth * _scale / 2, _offY + kDesignHeight * _scale / 2};
        c = {_outW / 2.f + (c.x - mid.x) * fx, _outH / 2.f + (c.y - mid.y) * fy};
        w *= fx;
        h *= fy;
    }
    int tw = texture.Width(), th = texture.Height();
    q.texture = &texture;
    q.serial = texture.Serial();
    q.dx = c.x - w / 2;
    q.dy = c.y - h / 2;
    q.dw = w;
    q.dh = h;
    q.sx = int(std::lround(srcUV.x * tw));
    q.sy = int(std::lround((1 - srcUV.y - srcUV.h) * th));
    q.sw = std::max(1, int(std::lround(srcUV.w * tw)));
    q.sh = std::max(1, int(std::lround(srcUV.h * th)));
    q.flip = flip;
    q.rgba = uint32_t(tint.R8()) << 24 | uint32_t(tint.G8()) << 16 | uint32_t(tint.B8()) << 8 | tint.A8();
    // Bounds of the turned quad, one pixel wider each side for filtering and rounding.
    float hw = w / 2, hh = h / 2;
    if (q.angle != 0) {
        float r = q.angle * 3.14159265358979f / 180.f, cs = std::fabs(std::cos(r)), sn = std::fabs(std::sin(r));
        float ew = hw * cs + hh * sn, eh = hw * sn + hh * cs;
        hw = ew;
        hh = eh;
    }
    int x0 = int(std::floor(c.x - hw)) - 1, y0 = int(std::floor(c.y - hh)) - 1;
    int x1 = int(std::ceil(c.x + hw)) + 1, y1 = int(std::ceil(c.y + hh)) + 1;
    q.bounds = {x0, y0, x1 - x0, y1 - y0};
    return true;
}

void Renderer::Execute(const DrawCmd& q) {
    if (q.texture == _white.get() && q.angle == 0) {
        // A plain rectangle: filled, not a stretched 1×1 texture, whose clipped blits in the
        // software renderer lose the texel and draw nothing inside a damage rectangle.
        SDL_FRect dst{q.dx, q.dy, q.dw, q.dh};
        SDL_SetRenderDrawColor(_renderer, Uint8(q.rgba >> 24), Uint8(q.rgba >> 16), Uint8(q.rgba >> 8), Uint8(q.rgba));
        SDL_RenderFillRectF(_renderer, &dst);
        return;
    }
    SDL_Texture* t = q.texture->Get(_renderer);
    if (!t) return;
    SDL_FRect dst{q.dx, q.dy, q.dw, q.dh};
    SDL_FPoint pivot{q.dw / 2, q.dh / 2};
    SDL_Rect src{q.sx, q.sy, q.sw, q.sh};
    SDL_SetTextureColorMod(t, Uint8(q.rgba >> 24), Uint8(q.rgba >> 16), Uint8(q.rgba >> 8));
    SDL_SetTextureAlphaMod(t, Uint8(q.rgba));
    // An opaque picture drawn unfaded is copied: the same pixels as blending, a row copy
    // instead of a blend per pixel (a screen's background under every damage rectangle).
    // Turned ones stay blended: their corners are transparent.
    const SDL_BlendMode mode = q.texture->Opaque() && Uint8(q.rgba) == 255 && q.angle == 0 && !q.flip
                                   ? SDL_BLENDMODE_NONE : SDL_BLENDMODE_BLEND;
    SDL_BlendMode now = SDL_BLENDMODE_BLEND;
    if (SDL_GetTextureBlendMode(t, &now) == 0 && now != mode) SDL_SetTextureBlendMode(t, mode);
    if (q.angle == 0 && !q.flip) SDL_RenderCopyF(_renderer, t, &src, &dst);
    else SDL_RenderCopyExF(_renderer, t, &src, &dst, q.angle, &pivot, q.flip ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE);
}

void Renderer::ExecuteIn(const DrawCmd& q, const PixelRect& area) {
    const PixelRect drawable = q.fill ? ScreenPixels() : CanvasPixels();
    PixelRect clip = area.Intersect(drawable);
    if (clip.Empty()) return;
    if (!UsesFrameTexture() && QuadBakes::Resampled(q, _white.get()) &&
        _bakes.Draw(_renderer, q, clip, drawable, ScreenPixels())) {
        _clip = {-1, -1, -1, -1};  // the bake set its own (and may have switched targets)
        return;
    }
    SetClip(clip);
    Execute(q);
}

void Renderer::DrawTexture(Texture& texture, const Affine& world, Rect localRect, Color tint, Rect srcUV) {
    DrawCmd q;
    if (!MakeQuad(texture, world, localRect, tint, srcUV, q)) return;
    if (_recording) {
        q.owner = _owner;
        q.seq = _ownerSeq++;
        _recording->push_back(q);
        return;
    }
    ExecuteIn(q, ScreenPixels());
}

// The list is only borrowed and must outlive the recording. It is cleared here, so it holds one
// frame.
void Renderer::BeginRecording(DisplayList* list) {
    _recording = list;
    if (list) list->clear();
    _owner = nullptr;
    _ownerSeq = 0;
}

void Renderer::EndRecording() { _recording = nullptr; }

void Renderer::SetDrawOwner(const void* owner) {
    _owner = owner;
    // Numbering restarts at 0, so a component's quads keep their numbers whatever was drawn before
    // it.
    _ownerSeq = 0;
}

// Uses the same rounding as Clear, so partial and full redraws cover exactly the same pixels.
PixelRect Renderer::CanvasPixels() const {
    return {int(std::lround(_offX)), int(std::lround(_offY)), int(std::lround(kDesignWidth * _scale)),
            int(std::lround(kDesignHeight * _scale))};
}

void Renderer::FitDamage(const DisplayList& list, std::vector<PixelRect>& damage) const {
    if (UsesFrameTexture() || damage.empty()) return;
    const PixelRect canvas = ScreenPixels();
    auto resampled = [this](const DrawCmd& q) { return QuadBakes::Resampled(q, _white.get()) && !_bakes.Covers(q); };
    for (bool grown = true; grown;) {
        grown = false;
        for (const DrawCmd& q : list) {
            if (!resampled(q)) continue;
            for (PixelRect& r : damage) {
                if (!r.Intersects(q.bounds)) continue;
                PixelRect u = r.Union(q.bounds).Intersect(canvas);
                if (u != r) {
                    r = u;
                    grown = true;
                }
            }
        }
        if (grown) damage = MergeRects(std::move(damage));
    }
}

// Keeps the texture while the output size is unchanged. On failure the stored size is zeroed and
// PresentFrame draws straight to the window.
bool Renderer::EnsureFrameTexture() {
    if (_frame && _frameW == _outW && _frameH == _outH) return true;
    if (_frame) SDL_DestroyTexture(_frame);
    _frame = SDL_CreateTexture(_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, _outW, _outH);
    _frameW = _frame ? _outW : 0;
    _frameH = _frame ? _outH : 0;
    if (!_frame) {
        LogError() << "renderer: no frame texture " << _outW << "x" << _outH << ": " << SDL_GetError();
        return false;
    }
    // The copy to the window must replace pixels, not blend with what lies there.
    SDL_SetTextureBlendMode(_frame, SDL_BLENDMODE_NONE);
    return true;
}

void Renderer::PresentFrame(const DisplayList& list, const std::vector<PixelRect>* damage) {
    if (!_renderer) return;
    if (damage && damage->empty()) return;
    const bool useFrame = UsesFrameTexture() && EnsureFrameTexture();
    if (UsesFrameTexture() && !useFrame) damage = nullptr;  // no kept frame: draw it all
    std::vector<PixelRect> fitted;
    if (damage) {
        fitted = *damage;
        FitDamage(list, fitted);
        damage = &fitted;
    }
    if (useFrame && SDL_GetRenderTarget(_renderer) != _frame) {
        SDL_SetRenderTarget(_renderer, _frame);
        _clip = {-1, -1, -1, -1};
    }
    const PixelRect screen = ScreenPixels();
    if (!damage) {
        Clear();
        for (const DrawCmd& q : list) ExecuteIn(q, screen);
    } else {
        for (const PixelRect& r0 : *damage) {
            PixelRect r = r0.Intersect(screen);
            if (r.Empty()) continue;
            SetClip(r);
            SDL_Rect fill = ToSdl(r);
            SetDrawColor(_renderer, canvasColor);
            SDL_RenderFillRect(_renderer, &fill);
            for (const DrawCmd& q : list)
                if (q.bounds.Intersects(r)) ExecuteIn(q, r);
        }
    }
    SDL_RenderSetClipRect(_renderer, nullptr);
    _clip = {-1, -1, -1, -1};
    if (useFrame) {
        ShowFrameTexture();
        return;
    }
    _bakes.EndFrame(list, _white.get());
    if (!damage) {
        SDL_RenderPresent(_renderer);
        return;
    }
    // Software: the window surface keeps the last frame; send only what changed.
    SDL_RenderFlush(_renderer);
    std::vector<SDL_Rect> rects;
    for (const PixelRect& r : *damage) rects.push_back(ToSdl(r.Intersect(screen)));
    std::erase_if(rects, [](const SDL_Rect& r) { return r.w <= 0 || r.h <= 0; });
    if (!rects.empty()) SDL_UpdateWindowSurfaceRects(_window, rects.data(), int(rects.size()));
}

void Renderer::DrawSolid(const Affine& world, Rect localRect, Color color) {
    // The white texture exists only between a successful Init and Shutdown; outside that, nothing
    // is drawn.
    if (_white) DrawTexture(*_white, world, localRect, color);
}

}  // namespace lx
