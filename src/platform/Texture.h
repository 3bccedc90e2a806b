#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/Math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace lx {

// A picture: CPU pixels and, on first draw, a GPU texture for the renderer that draws it.
// A texture that knows how to make its pixels again (SetPixelSource) lets go of the CPU copy
// once uploaded, halving what a picture costs; Surface() and PixelAt() make it anew on demand.
class Texture {
public:
    // Takes ownership of `surface`. `designSize` is the size in design pixels the picture was
    // made for; zero means its pixel size.
    explicit Texture(SDL_Surface* surface, Vec2 designSize = {});
    ~Texture();
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    int Width() const { return _w; }
    int Height() const { return _h; }
    Vec2 DesignSize() const { return _designSize; }
    // The CPU pixels, made again from the pixel source when they were let go.
    SDL_Surface* Surface() const;
    using PixelSource = std::function<SDL_Surface*()>;
    void SetPixelSource(PixelSource source) { _source = std::move(source); }
    bool HoldsPixels() const { return _surface != nullptr; }
    bool Uploaded() const { return _texture != nullptr; }
    // Lets go of the CPU pixels when the pixel source can make them again.
    void DropPixels();
    // Bytes this picture holds now (CPU pixels and the GPU copy, 4 bytes a pixel each).
    size_t Bytes() const;
    // The renderer is about to be destroyed, and every GPU copy with it: forget them all
    // without touching them.
    static void ForgetGpuCopies();
    // Straight-alpha colour of one pixel (transparent outside).
    Color PixelAt(int x, int y) const;

    // The GPU copy for `renderer`, made on first use and again after Invalidate() or when a
    // different renderer asks.
    SDL_Texture* Get(SDL_Renderer* renderer);
    // Call after changing the surface's pixels (they are then kept: no source remakes them).
    void Invalidate();
    // The pixel source would now make other pixels (a font it draws with arrived): both copies
    // go and the next use makes them again. False when there is no source to ask.
    bool Remake();
    // Unique to this texture's current pixels: a new texture or Invalidate() gives a new one,
    // so a retained frame can tell "same picture" without comparing pixels or addresses.
    uint64_t Serial() const { return _serial; }
    // Every texel fully opaque (known once uploaded): such a picture may be copied, not blended.
    bool Opaque() const { return _opaque; }

private:
    void DropGpuCopy();
    mutable SDL_Surface* _surface = nullptr;
    PixelSource _source;
    uint64_t _epoch = 0;  // of the renderer generation that made _texture
    SDL_Texture* _texture = nullptr;
    SDL_Renderer* _owner = nullptr;
    Vec2 _designSize;
    uint64_t _serial = 0;
    int _w = 0, _h = 0;
    bool _opaque = false;
};

}  // namespace lx
