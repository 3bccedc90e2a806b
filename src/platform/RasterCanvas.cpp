/*
 * Works on images held as four floats per pixel, with red, green and blue already multiplied by
 * alpha. Surfaces are converted to that form on the way in and back to straight 8-bit colour on
 * the way out. In between, Draw composites one canvas onto another through an affine map, while
 * Fill, Blur, Tint and ToMask change the pixels in place. Premultiplied storage lets filtering,
 * averaging and blurring treat all four channels alike, without transparent pixels bleeding their
 * colour into edges.
 */
#include "platform/RasterCanvas.h"

#include <SDL.h>

#include <cmath>

namespace lx {

// Discards the old contents: every pixel becomes transparent black. Negative sizes count as zero.
void RasterCanvas::Resize(int w, int h) {
    _w = std::max(0, w);
    _h = std::max(0, h);
    _px.assign(size_t(_w) * _h * 4, 0.f);
}

RasterCanvas RasterCanvas::FromSurface(SDL_Surface* s) {
    RasterCanvas out;
    if (!s) return out;
    // The conversion makes a separate surface, freed below, so the caller keeps ownership of the
    // one passed in. A null input or a failed conversion yields an empty canvas.
    SDL_Surface* conv = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!conv) return out;
    out.Resize(conv->w, conv->h);
    SDL_LockSurface(conv);
    for (int y = 0; y < conv->h; ++y) {
        // Rows are stepped by pitch in bytes, because a surface may pad them beyond width × 4.
        const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(conv->pixels) + y * conv->pitch);
        for (int x = 0; x < conv->w; ++x) {
            uint32_t v = row[x];
            float a = ((v >> 24) & 255) / 255.f;
            float* p = out.At(x, y);
            p[0] = ((v >> 16) & 255) / 255.f * a;
            p[1] = ((v >> 8) & 255) / 255.f * a;
            p[2] = (v & 255) / 255.f * a;
            p[3] = a;
        }
    }
    SDL_UnlockSurface(conv);
    SDL_FreeSurface(conv);
    return out;
}

SDL_Surface* RasterCanvas::ToSurface() const {
    // An empty canvas still gives a 1×1 surface. The caller owns the result and must free it.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, std::max(1, _w), std::max(1, _h), 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return nullptr;
    SDL_LockSurface(s);
    for (int y = 0; y < _h; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
        for (int x = 0; x < _w; ++x) {
            const float* p = At(x, y);
            float a = std::clamp(p[3], 0.f, 1.f);
            uint32_t A = uint32_t(a * 255.f + 0.5f), R = 0, G = 0, B = 0;
            // Dividing by alpha undoes the premultiplication, and the test on the rounded alpha
            // keeps zero out of the divisor. For example, a stored red of 0.25 at alpha 0.5
            // becomes 0.5, written as 128.
            if (A > 0) {
                R = uint32_t(std::clamp(p[0] / a, 0.f, 1.f) * 255.f + 0.5f);
                G = uint32_t(std::clamp(p[1] / a, 0.f, 1.f) * 255.f + 0.5f);
                B = uint32_t(std::clamp(p[2] / a, 0.f, 1.f) * 255.f + 0.5f);
            }
            row[x] = (A << 24) | (R << 16) | (G << 8) | B;
        }
    }
    SDL_UnlockSurface(s);
    return s;
}

void RasterCanvas::Fill(Color c) {
    for (size_t i = 0; i < _px.size(); i += 4) {
        _px[i] = c.r * c.a;
        _px[i + 1] = c.g * c.a;
        _px[i + 2] = c.b * c.a;
        _px[i + 3] = c.a;
    }
}

RasterCanvas RasterCanvas::HalfSize() const {
    // Rounds up so an odd last row or column survives: a width of 5 gives 3, and the last output
    // column averages only the texels that exist, which is why n is counted.
    RasterCanvas out((_w + 1) / 2, (_h + 1) / 2);
    for (int y = 0; y < out._h; ++y)
        for (int x = 0; x < out._w; ++x) {
            float* d = out.At(x, y);
            int n = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    int sx = 2 * x + dx, sy = 2 * y + dy;
                    if (sx >= _w || sy >= _h) continue;
                    const float* s = At(sx, sy);
                    for (int k = 0; k < 4; ++k) d[k] += s[k];
                    ++n;
                }
            for (int k = 0; k < 4; ++k) d[k] /= float(n);
        }
    return out;
}

void RasterCanvas::Draw(const RasterCanvas& srcIn, const Affine& srcToDstIn, float opacity) {
    if (srcIn.Empty() || Empty() || opacity <= 0) return;
    const RasterCanvas* src = &srcIn;
    Affine srcToDst = srcToDstIn;
    RasterCanvas reduced;
    // Bilinear sampling only looks at 2×2 texels; below half size pre-average instead.
    for (;;) {
        Vec2 f = srcToDst.ScaleFactors();
        // Each halving doubles the remaining scale: a 100-wide source drawn at 0.2 becomes 50 wide
        // at 0.4, then 25 wide at 0.8, where the loop stops. It also stops once a side is under 2
        // texels, which bounds the loop for a scale of zero.
        if (std::min(f.x, f.y) >= 0.5f || src->_w < 2 || src->_h < 2) break;
        // Measure before assigning: from the second halving on, src is `reduced` itself.
        RasterCanvas half = src->HalfSize();
        float sx = float(src->_w) / float(half._w), sy = float(src->_h) / float(half._h);
        reduced = std::move(half);
        // The extra scale maps the halved canvas back to the previous size first, so the picture
        // lands in the same place. Using the real size ratio rather than 2 keeps odd sizes exact.
        srcToDst = srcToDst * Affine::Scale({sx, sy});
        src = &reduced;
    }
    Affine inv = srcToDst.Inverse();
    // Destination bounds of the source rectangle.
    Vec2 corners[4] = {srcToDst.Apply({0, 0}), srcToDst.Apply({float(src->_w), 0}),
                       srcToDst.Apply({0, float(src->_h)}), srcToDst.Apply({float(src->_w), float(src->_h)})};
    float minX = corners[0].x, maxX = minX, minY = corners[0].y, maxY = minY;
    for (auto& c : corners) {
        minX = std::min(minX, c.x); maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y); maxY = std::max(maxY, c.y);
    }
    // One pixel of margin leaves room for the soft edge, and clipping to the canvas keeps At
    // within range.
    int x0 = std::max(0, int(std::floor(minX)) - 1), x1 = std::min(_w, int(std::ceil(maxX)) + 1);
    int y0 = std::max(0, int(std::floor(minY)) - 1), y1 = std::min(_h, int(std::ceil(maxY)) + 1);
    const int sw = src->_w, sh = src->_h;
    auto texel = [&](int x, int y) -> const float* {
        static const float zero[4] = {0, 0, 0, 0};
        if (x < 0 || y < 0 || x >= sw || y >= sh) return zero;
        return src->At(x, y);
    };
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            Vec2 s = inv.Apply({x + 0.5f, y + 0.5f});
            // Pixels are sampled at their centres, and the half subtracted turns a position into a
            // texel index. Unscaled, pixel 3 maps to 3.5 and then 3, so it copies texel 3 without
            // blurring.
            float u = s.x - 0.5f, v = s.y - 0.5f;
            // Between -1 and 0, and likewise past the far side, the sample mixes with transparent
            // texels, which antialiases the border. Beyond that nothing contributes.
            if (u <= -1 || v <= -1 || u >= sw || v >= sh) continue;
            int iu = int(std::floor(u)), iv = int(std::floor(v));
            float fu = u - iu, fv = v - iv;
            const float *a = texel(iu, iv), *b = texel(iu + 1, iv), *c = texel(iu, iv + 1), *d = texel(iu + 1, iv + 1);
            float px[4];
            for (int k = 0; k < 4; ++k) {
                float top = a[k] + (b[k] - a[k]) * fu, bot = c[k] + (d[k] - c[k]) * fu;
                px[k] = (top + (bot - top) * fv) * opacity;
            }
            if (px[3] <= 0) continue;
            float* o = At(x, y);
            // Source-over for premultiplied colour: white at half alpha over opaque black gives
            // 0.5 + 0 × 0.5 = 0.5 in colour and 0.5 + 1 × 0.5 = 1 in alpha.
            float keep = 1 - px[3];
            for (int k = 0; k < 4; ++k) o[k] = px[k] + o[k] * keep;
        }
    }
}

namespace {
// One box pass of radius r along rows (stride 1) or columns, clamped-to-zero edges.
void BoxPass(std::vector<float>& px, int w, int h, int r, bool horizontal) {
    if (r <= 0) return;
    int len = horizontal ? w : h, lines = horizontal ? h : w;
    std::vector<float> line(size_t(len) * 4), out(size_t(len) * 4);
    float norm = 1.f / float(2 * r + 1);
    for (int l = 0; l < lines; ++l) {
        for (int i = 0; i < len; ++i) {
            size_t idx = horizontal ? (size_t(l) * w + i) * 4 : (size_t(i) * w + l) * 4;
            for (int k = 0; k < 4; ++k) line[size_t(i) * 4 + k] = px[idx + k];
        }
        // Holds the running sum of the window from i - r to i + r, so the cost per pixel does not
        // depend on the radius. Texels outside the line count as zero while the divisor stays 2r +
        // 1, so content fades at the canvas edge.
        float acc[4] = {0, 0, 0, 0};
        for (int i = -r; i <= r; ++i)
            if (i >= 0 && i < len)
                for (int k = 0; k < 4; ++k) acc[k] += line[size_t(i) * 4 + k];
        for (int i = 0; i < len; ++i) {
            for (int k = 0; k < 4; ++k) out[size_t(i) * 4 + k] = acc[k] * norm;
            int add = i + r + 1, sub = i - r;
            if (add < len)
                for (int k = 0; k < 4; ++k) acc[k] += line[size_t(add) * 4 + k];
            if (sub >= 0)
                for (int k = 0; k < 4; ++k) acc[k] -= line[size_t(sub) * 4 + k];
        }
        for (int i = 0; i < len; ++i) {
            size_t idx = horizontal ? (size_t(l) * w + i) * 4 : (size_t(i) * w + l) * 4;
            // Repeated adding and subtracting can leave tiny negative rounding errors, which are
            // cut to zero here.
            for (int k = 0; k < 4; ++k) px[idx + k] = std::max(0.f, out[size_t(i) * 4 + k]);
        }
    }
}
}  // namespace

void RasterCanvas::Blur(float sigma) {
    if (sigma < 0.5f || Empty()) return;
    // Three box passes of this radius give the variance of a Gaussian of `sigma`.
    int r = std::max(1, int(std::lround((std::sqrt(4.f * sigma * sigma + 1.f) - 1.f) / 2.f)));
    // With sigma 4 the radius rounds from 3.53 to 4, a window of 9 pixels. Rows and columns can be
    // blurred separately because a box filter is separable.
    for (int pass = 0; pass < 3; ++pass) {
        BoxPass(_px, _w, _h, r, true);
        BoxPass(_px, _w, _h, r, false);
    }
}

void RasterCanvas::Tint(Color c) {
    for (size_t i = 0; i < _px.size(); i += 4) {
        // Colour is scaled by the tint's alpha as well, to stay premultiplied with the reduced
        // alpha.
        _px[i] *= c.r * c.a;
        _px[i + 1] *= c.g * c.a;
        _px[i + 2] *= c.b * c.a;
        _px[i + 3] *= c.a;
    }
}

void RasterCanvas::ToMask(Color c) {
    for (size_t i = 0; i < _px.size(); i += 4) {
        // Only the old alpha survives, as the shape to be painted in the new colour.
        float a = _px[i + 3] * c.a;
        _px[i] = c.r * a;
        _px[i + 1] = c.g * a;
        _px[i + 2] = c.b * a;
        _px[i + 3] = a;
    }
}

}  // namespace lx
