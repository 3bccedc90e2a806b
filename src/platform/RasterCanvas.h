#pragma once
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/Math.h"

struct SDL_Surface;

namespace lx {

// A CPU pixel buffer in premultiplied linear-float RGBA, y-down pixel coordinates. All software
// compositing (picture recipes, text lines, masked fills) goes through it so results do not
// depend on any window or renderer and are the same every run.
class RasterCanvas {
public:
    RasterCanvas() = default;
    RasterCanvas(int w, int h) { Resize(w, h); }
    void Resize(int w, int h);
    int Width() const { return _w; }
    int Height() const { return _h; }
    bool Empty() const { return _w <= 0 || _h <= 0; }

    // Premultiplied pixel access (r, g, b, a).
    float* At(int x, int y) { return &_px[(size_t(y) * _w + x) * 4]; }
    const float* At(int x, int y) const { return &_px[(size_t(y) * _w + x) * 4]; }

    // Copies any SDL surface (straight alpha) in.
    static RasterCanvas FromSurface(SDL_Surface* s);
    // A new ARGB8888 surface with straight alpha; caller frees it.
    SDL_Surface* ToSurface() const;

    void Fill(Color c);
    // Source-over of `src` mapped by `srcToDst` (source pixel space -> this canvas's pixel
    // space) with bilinear sampling. Strong minification first halves the source with a box
    // filter so small emoji and images do not sparkle.
    void Draw(const RasterCanvas& src, const Affine& srcToDst, float opacity = 1);

    // Anti-aliased shape fill: `sdf` is a signed distance in pixels (negative inside) at a pixel
    // centre, `paint` the straight colour there. Only pixels inside `bounds` (x, y, w, h in this
    // canvas's pixels, y-down) are visited.
    template <class Sdf, class Paint> void FillSdf(Rect bounds, const Sdf& sdf, const Paint& paint);

    // Approximate Gaussian blur (three box passes) with standard deviation `sigma` pixels.
    void Blur(float sigma);
    // Multiplies every pixel by `c` (premultiplied tint: keeps only alpha shape when c is opaque).
    void Tint(Color c);
    // Replaces colour by `c` keeping coverage: the mask of a shadow.
    void ToMask(Color c);

    RasterCanvas HalfSize() const;

private:
    int _w = 0, _h = 0;
    std::vector<float> _px;
};

template <class Sdf, class Paint> void RasterCanvas::FillSdf(Rect bounds, const Sdf& sdf, const Paint& paint) {
    int x0 = std::max(0, int(std::floor(bounds.x))), x1 = std::min(_w, int(std::ceil(bounds.x + bounds.w)));
    int y0 = std::max(0, int(std::floor(bounds.y))), y1 = std::min(_h, int(std::ceil(bounds.y + bounds.h)));
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
            float px = x + 0.5f, py = y + 0.5f;
            float cov = std::clamp(0.5f - sdf(px, py), 0.f, 1.f);
            if (cov <= 0) continue;
            Color c = paint(px, py);
            float a = c.a * cov;
            float* o = At(x, y);
            float keep = 1 - a;
            o[0] = c.r * a + o[0] * keep;
            o[1] = c.g * a + o[1] * keep;
            o[2] = c.b * a + o[2] * keep;
            o[3] = a + o[3] * keep;
        }
}

}  // namespace lx
