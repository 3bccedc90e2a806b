#pragma once
#include <cstdint>
#include <memory>

#include "platform/Math.h"

struct SDL_Surface;
struct SDL_Texture;
struct SDL_Renderer;

namespace lx {

// A picture: CPU pixels always kept (tools and hit tests read them) and, on first draw, a GPU
// texture for the renderer that draws it.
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
    SDL_Surface* Surface() const { return _surface; }
    // Straight-alpha colour of one pixel (transparent outside).
    Color PixelAt(int x, int y) const;

    // The GPU copy for `renderer`, made on first use and again after Invalidate() or when a
    // different renderer asks.
    SDL_Texture* Get(SDL_Renderer* renderer);
    // Call after changing the surface's pixels.
    void Invalidate();
    // Unique to this texture's current pixels: a new texture or Invalidate() gives a new one,
    // so a retained frame can tell "same picture" without comparing pixels or addresses.
    uint64_t Serial() const { return _serial; }

private:
    void DropGpuCopy();
    SDL_Surface* _surface = nullptr;
    SDL_Texture* _texture = nullptr;
    SDL_Renderer* _owner = nullptr;
    Vec2 _designSize;
    uint64_t _serial = 0;
    int _w = 0, _h = 0;
};

}  // namespace lx
