#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/RasterCanvas.h"

typedef struct _TTF_Font TTF_Font;

namespace lx {

// Font files opened per pixel size and cached for the life of the program. Faces: "display"
// (Fredoka SemiBold), "bold" (the same face emboldened), "medium" (Fredoka Medium), or a resource
// path of a TTF under the assets folder. A missing face falls back to Comfortaa Bold.
class Fonts {
public:
    static TTF_Font* Get(const std::string& face, int pixelSize);
    // The colour-emoji font is a bitmap font with one strike: it opens at kEmojiStrike and the
    // bitmaps are scaled by whoever draws them.
    static constexpr int kEmojiStrike = 109;
    static TTF_Font* Emoji();
    // True when the emoji font draws this cluster as one glyph (for ZWJ chains and flags that
    // means the shaper formed a ligature rather than a row of parts).
    static bool HasEmoji(const std::string& cluster);
    // The cluster's bitmap at the strike size (empty when missing). Its height is the font's
    // line height; the art sits in that box like a glyph.
    static RasterCanvas RenderEmoji(const std::string& cluster);
    // Height of the emoji bitmap box at the strike size and its advance width.
    static int EmojiStrikeHeight();
    static int EmojiStrikeAdvance();

    // Plain text (no emoji) in `font` and `color` as a canvas, with `letterSpacing` extra pixels
    // after each character. Empty text gives an empty canvas.
    static RasterCanvas RenderText(TTF_Font* font, const std::string& utf8, Color color, float letterSpacing = 0);
    static int TextWidth(TTF_Font* font, const std::string& utf8, float letterSpacing = 0);
    // Top of capital letters above the baseline, in pixels.
    static int CapHeight(TTF_Font* font);

    static void CloseAll();
    // The emoji font's file changed (the browser's whole set arrived after the start's part):
    // the next use opens it again and forgets what the old one could draw.
    static void ReopenEmoji();
    static std::string EmojiFile();
    static bool IsEmojiFile(const std::string& path);
    // Font files outside the assets that pictures may be drawn with (emoji, fallback).
    static std::vector<std::string> SystemFiles();
    // Each (face, size) is an open font with its own glyph cache; text that shrinks to fit
    // asks for many sizes. Closes the least recently used beyond `keep` (between frames only:
    // a font pointer is good until then).
    static void TrimCache(size_t keep = 16);
    static size_t OpenCount();
    // Empties every open font's rendered-glyph cache (between screens and levels).
    static void FlushGlyphCaches();
};

}  // namespace lx
