#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lx {

class Texture;

// An axis-aligned rectangle of output pixels (y-down), as the backends clip and present.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool Empty() const { return w <= 0 || h <= 0; }
    long long Area() const { return Empty() ? 0 : (long long)w * h; }
    bool Intersects(const PixelRect& o) const {
        return !Empty() && !o.Empty() && x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h;
    }
    PixelRect Intersect(const PixelRect& o) const;
    PixelRect Union(const PixelRect& o) const;
    bool operator==(const PixelRect&) const = default;
};

// One textured quad exactly as the backend will draw it, plus the pixels it can touch.
struct DrawCmd {
    const void* owner = nullptr;  // the component that drew it
    int seq = 0;                  // its n-th quad this frame
    Texture* texture = nullptr;   // valid only during the frame that recorded it
    uint64_t serial = 0;          // the texture's content; compared instead of the pointer
    float dx = 0, dy = 0, dw = 0, dh = 0;  // destination, output pixels
    int sx = 0, sy = 0, sw = 0, sh = 0;    // source texels
    float angle = 0;              // clockwise degrees about the destination's centre
    bool flip = false;
    bool fill = false;            // stretched over the whole output, not clipped to the design area
    uint32_t rgba = 0;            // colour and alpha modulation
    PixelRect bounds;             // every pixel the quad may change (filtering included)

    bool SameLook(const DrawCmd& o) const {
        return serial == o.serial && dx == o.dx && dy == o.dy && dw == o.dw && dh == o.dh && sx == o.sx &&
               sy == o.sy && sw == o.sw && sh == o.sh && angle == o.angle && flip == o.flip && fill == o.fill && rgba == o.rgba;
    }
};

using DisplayList = std::vector<DrawCmd>;

// The regions whose pixels differ between two frames drawn from these lists over the same
// background, clipped to `area` and merged into a few rectangles. A quad that keeps its look
// and its order relative to the other unchanged quads costs nothing; a changed, added, removed
// or reordered quad dirties its old and new bounds.
std::vector<PixelRect> ComputeDamage(const DisplayList& before, const DisplayList& after, PixelRect area);

// Merges overlapping (or nearly adjacent) rectangles until at most `maxRects` remain.
std::vector<PixelRect> MergeRects(std::vector<PixelRect> rects, size_t maxRects = 16);

}  // namespace lx
