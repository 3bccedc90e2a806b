#pragma once
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "platform/DisplayList.h"

struct SDL_Renderer;
struct SDL_Texture;

namespace lx {

// The software renderer's kept copies of stretched, turned and mirrored quads, each in its final
// pixels (straight alpha, untinted), so that a later frame draws it with a plain 1:1 copy:
// several times cheaper than resampling it again, and exact under any clip, so a damage
// rectangle may cut it. A look is baked the second time it is drawn (a quad that changes every
// frame is drawn directly, as it always was, and its bounds are damaged whole anyway); looks
// that none of the last kKeptFrames presented frames showed are let go, so a light swinging
// between two angles keeps both.
class QuadBakes {
public:
    QuadBakes() = default;
    ~QuadBakes();
    QuadBakes(const QuadBakes&) = delete;
    QuadBakes& operator=(const QuadBakes&) = delete;

    // Whether the backend resamples this quad (any other is drawn by a plain copy).
    static bool Resampled(const DrawCmd& q, const void* whiteTexture);
    // Whether `q` is drawn from a bake in this frame (its look was in an earlier presented frame).
    bool Covers(const DrawCmd& q) const;
    // Draws `q` from its bake, making it first, onto the current target clipped to `clip`.
    // `area` is where the quad may draw at all (the design area or the whole output), `screen`
    // the output. False when it has no bake (draw it directly).
    bool Draw(SDL_Renderer* renderer, const DrawCmd& q, const PixelRect& clip, const PixelRect& area, const PixelRect& screen);
    // After a frame was presented: its resampled quads' looks are remembered for the next frame.
    void EndFrame(const DisplayList& list, const void* whiteTexture);
    // Drops every bake (the renderer or the output size changes).
    void Clear();
    size_t Count() const;
    size_t Bytes() const { return _bytes; }
    static constexpr uint64_t kKeptFrames = 4;

private:
    struct Key {
        uint64_t serial;
        float dx, dy, dw, dh, angle;
        int sx, sy, sw, sh;
        bool flip, fill;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        size_t operator()(const Key& k) const;
    };
    struct Bake {
        SDL_Texture* texture = nullptr;  // made on the first draw from the bake
        PixelRect at;                    // where the texture goes, output pixels
        PixelRect crop;                  // the part of it the quad may draw on
        uint64_t lastFrame = 0;
        size_t bytes = 0;
    };
    static Key KeyOf(const DrawCmd& q);
    bool Make(SDL_Renderer* renderer, const DrawCmd& q, const PixelRect& area, const PixelRect& screen, Bake& bake);
    std::unordered_map<Key, Bake, KeyHash> _bakes;
    uint64_t _frame = 0;
    size_t _bytes = 0;
};

}  // namespace lx
