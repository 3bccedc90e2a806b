#pragma once
#include <memory>
#include <string>

#include <vector>

#include "platform/DisplayList.h"
#include "platform/Math.h"
#include "platform/QuadBakes.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace lx {

class Texture;

// The window and its renderer. Everything is drawn in design-canvas coordinates (1080×1920,
// y-up) scaled uniformly into the renderer's output pixels (a high-DPI window or a phone's
// canvas has more of them than window points) and centred inside the safe-area insets. A quad
// as large as the whole design area (a screen's background, a popup's dim) is stretched to the
// output's edges, so a taller or wider screen shows no bars; everything else is clipped to the
// design area. All drawing is textured quads because geometry is several times slower on the
// software renderer.
class Renderer {
public:
    static constexpr float kDesignWidth = 1080, kDesignHeight = 1920;

    struct Options {
        bool headless = false;      // hidden window of the design size × headlessScale
        float headlessScale = 0.5f;
        int width = 0, height = 0;  // window size in points; 0 = default (540×960)
        // Output pixels per window point beyond what the display gives: the frame is drawn
        // offscreen at this density and shown scaled down, as a phone's screen would have it
        // (scene tests, phone-sized screenshots on a desktop).
        int density = 1;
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
    // The parts of the window that a notch, rounded corners or a home bar cover, in window
    // points: the design area stays inside them. The browser build reads the page's own
    // (CSS safe-area insets) at every viewport update.
    struct Insets {
        float top = 0, right = 0, bottom = 0, left = 0;
    };
    void SetSafeInsets(Insets windowPoints);
    // Output pixels per design pixel.
    float DisplayScale() const { return _scale; }
    int OutputWidth() const { return _outW; }
    int OutputHeight() const { return _outH; }
    // The design area inside the output, in output pixels (y-down).
    Rect CanvasViewport() const { return {_offX, _offY, kDesignWidth * _scale, kDesignHeight * _scale}; }
    // Whether a canvas point lies in the design area (where anything can be tapped).
    static bool InDesignArea(Vec2 canvasPoint) {
        return canvasPoint.x >= 0 && canvasPoint.x <= kDesignWidth && canvasPoint.y >= 0 && canvasPoint.y <= kDesignHeight;
    }

    // Window points (as in SDL events) <-> canvas coordinates.
    Vec2 WindowToCanvas(Vec2 windowPoint) const;
    Vec2 CanvasToWindow(Vec2 canvasPoint) const;
    // Canvas coordinates -> output pixels (y-down).
    Vec2 CanvasToOutput(Vec2 canvasPoint) const;

    // The whole output in `canvasColor`.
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
    // a clip cuts, so such a quad is redrawn whole unless it is drawn from a bake (its look
    // was shown before; QuadBakes). GL cuts exactly and leaves it as it is.
    void FitDamage(const DisplayList& list, std::vector<PixelRect>& damage) const;
    // The design area in whole output pixels.
    PixelRect CanvasPixels() const;
    // The whole output: what a full frame redraws.
    PixelRect ScreenPixels() const { return {0, 0, _outW, _outH}; }
    // The software renderer's baked quads: how many, and their bytes.
    const QuadBakes& Bakes() const { return _bakes; }

    Color canvasColor{0x28 / 255.f, 0x14 / 255.f, 0x50 / 255.f, 1};

private:
    bool MakeQuad(Texture& texture, const Affine& world, Rect localRect, Color tint, Rect srcUV, DrawCmd& out) const;
    void Execute(const DrawCmd& cmd);
    // Draws a quad clipped to `area` and to where it may draw (the design area, or the whole
    // output for a quad that fills the screen).
    void ExecuteIn(const DrawCmd& cmd, const PixelRect& area);
    void SetClip(const PixelRect& clip);
    bool Emulated() const { return _density > 1; }
    bool UsesFrameTexture() const { return _driver != "software" || Emulated(); }
    bool EnsureFrameTexture();
    // With an emulated density, drawing goes to the frame texture and Present shows it.
    void BeginWindowFrame();
    // The frame texture to the window, scaled to its pixels, and presented.
    void ShowFrameTexture();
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
    int _density = 1;
    Insets _insets;
    PixelRect _clip{-1, -1, -1, -1};  // the backend's clip as last set
    float _scale = 1, _offX = 0, _offY = 0;
    bool _ownsSdl = false;
    QuadBakes _bakes;  // software renderer only
};

}  // namespace lx
