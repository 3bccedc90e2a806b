#pragma once
#include <memory>
#include <string>

#include <vector>

#include "platform/DisplayList.h"
#include "platform/Math.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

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
        // "software", "opengl" or "opengles2" forces that driver; "" or "auto" takes GL on a
        // real GPU and the software renderer where GL would be a CPU rasteriser (llvmpipe,
        // softpipe, swrast), which costs more CPU time and memory for this game's frames.
        std::string driver;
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
    // What GL reported as its rasteriser ("" when GL was not tried).
    const std::string& GlRendererName() const { return _glRenderer; }
    // Whether a GL renderer string names a rasteriser that runs on the CPU.
    static bool IsCpuRasteriser(const std::string& glRenderer);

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

    // --- retained frames ---
    // While a list is set, DrawTexture appends quads to it instead of drawing; `owner` names
    // the component drawing next, so quads keep their identity from frame to frame.
    void BeginRecording(DisplayList* list);
    void EndRecording();
    void SetDrawOwner(const void* owner);
    // Shows a recorded frame. With `damage`, only those rectangles are redrawn (clipped) and
    // presented: the window surface's update rectangles in software, a persistent frame
    // texture redrawn under a scissor in GL. Without, the whole window. An empty damage list
    // draws and presents nothing.
    void PresentFrame(const DisplayList& list, const std::vector<PixelRect>* damage = nullptr);
    // Grows damage rectangles so that the backend's clipping cannot change how a quad is
    // sampled: the software renderer re-rounds the source of a stretched or turned quad that
    // a clip cuts, so such quads are redrawn whole. GL cuts exactly and leaves it as it is.
    void FitDamage(const DisplayList& list, std::vector<PixelRect>& damage) const;
    // The canvas area in whole output pixels.
    PixelRect CanvasPixels() const;

    Color letterboxColor{0x14 / 255.f, 0x0A / 255.f, 0x28 / 255.f, 1};
    Color canvasColor{0x28 / 255.f, 0x14 / 255.f, 0x50 / 255.f, 1};

private:
    bool MakeQuad(Texture& texture, const Affine& world, Rect localRect, Color tint, Rect srcUV, DrawCmd& out) const;
    void Execute(const DrawCmd& cmd);
    bool UsesFrameTexture() const { return _driver != "software"; }
    bool EnsureFrameTexture();
    SDL_Window* _window = nullptr;
    SDL_Renderer* _renderer = nullptr;
    std::string _driver, _glRenderer;
    std::unique_ptr<Texture> _white;
    DisplayList* _recording = nullptr;
    const void* _owner = nullptr;
    int _ownerSeq = 0;
    SDL_Texture* _frame = nullptr;  // GL: the last frame, kept across presents
    int _frameW = 0, _frameH = 0;
    int _outW = 0, _outH = 0, _winW = 0, _winH = 0;
    float _scale = 1, _offX = 0, _offY = 0;
    bool _ownsSdl = false;
};

}  // namespace lx
