#pragma once
#include <memory>
#include <string>

#include "platform/Math.h"

struct SDL_Window;
struct SDL_Renderer;

namespace lx {

class Texture;

// The window and its renderer. Everything is drawn in design-canvas coordinates (1080×1920,
// y-up) scaled uniformly into the window's pixels and letterboxed; all drawing is textured
// quads because geometry is several times slower on the software renderer.
class Renderer {
public:
    static constexpr float kDesignWidth = 1080, kDesignHeight = 1920;

    struct Options {
        bool headless = false;      // hidden window of the design size × headlessScale
        float headlessScale = 0.5f;
        int width = 0, height = 0;  // window size in points; 0 = default (540×960)
        std::string title = "Lexorra";
        std::string driver;         // force one render driver ("software"); "" = best available
    };

    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    bool Init(const Options& options);
    void Shutdown();
    bool Ok() const { return _renderer != nullptr; }
    SDL_Window* Window() const { return _window; }
    SDL_Renderer* Sdl() const { return _renderer; }
    const std::string& DriverName() const { return _driver; }

    // Re-reads the output size (after a resize or a move between displays).
    void UpdateViewport();
    void SetWindowSize(int w, int h);
    // Output pixels per design pixel.
    float DisplayScale() const { return _scale; }
    int OutputWidth() const { return _outW; }
    int OutputHeight() const { return _outH; }
    // The canvas area inside the output, in output pixels (y-down).
    Rect CanvasViewport() const { return {_offX, _offY, kDesignWidth * _scale, kDesignHeight * _scale}; }

    // Window points (as in SDL events) <-> canvas coordinates.
    Vec2 WindowToCanvas(Vec2 windowPoint) const;
    Vec2 CanvasToWindow(Vec2 canvasPoint) const;
    // Canvas coordinates -> output pixels (y-down).
    Vec2 CanvasToOutput(Vec2 canvasPoint) const;

    // Bars in `letterboxColor`, the canvas in `canvasColor`; drawing is clipped to the canvas.
    void Clear();
    void Present();
    // The frame drawn so far (call before Present) as a PNG of the output pixels.
    bool Screenshot(const std::string& path);

    // `localRect` of a node (local, y-up) through `world` (local -> canvas); `srcUV` is the part
    // of the texture in 0..1 with v up from the bottom.
    void DrawTexture(Texture& texture, const Affine& world, Rect localRect, Color tint = Color::White(),
                     Rect srcUV = {0, 0, 1, 1});
    void DrawSolid(const Affine& world, Rect localRect, Color color);

    Color letterboxColor{0x14 / 255.f, 0x0A / 255.f, 0x28 / 255.f, 1};
    Color canvasColor{0x28 / 255.f, 0x14 / 255.f, 0x50 / 255.f, 1};

private:
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::string _driver;
    std::unique_ptr<Texture> _white;
    int _outW = 0, _outH = 0, _winW = 0, _winH = 0;
    float _scale = 1, _offX = 0, _offY = 0;
    bool _ownsSdl = false;
};

}  // namespace lx
