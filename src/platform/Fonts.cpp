/*
 * Opens fonts through SDL_ttf on demand, keeps them by face and pixel size, and measures or
 * rasterises text and colour emoji with them. Get hands out a cached pointer that callers pass on
 * to TextWidth, RenderText or CapHeight; it dies once TrimCache or CloseAll closes that font. The
 * emoji font is held apart: Emoji opens it once, and RenderEmoji draws a cluster only after
 * HasEmoji accepts it. The shared state sits behind one recursive mutex, because these functions
 * call each other while holding it.
 */
#include "platform/Fonts.h"

#include <SDL.h>
#include <SDL_ttf.h>

#include <cstring>
#include <filesystem>
#include <map>
#include <mutex>
#include <set>

#include "platform/EmojiText.h"
#include "platform/Log.h"
#include "platform/Paths.h"

namespace lx {

namespace {
constexpr const char* kEmojiFile = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
constexpr const char* kFallbackFile = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";

std::recursive_mutex g_mutex;  // tools may rasterise from worker threads
struct OpenFont {
    TTF_Font* font = nullptr;
    // Value of g_fontClock at the last Get; TrimCache closes the smallest first.
    uint64_t lastUse = 0;
};
// Keyed by the face as requested, so "" and "display" are two entries on one file. A null font
// records a failed open.
std::map<std::pair<std::string, int>, OpenFont> g_fonts;
uint64_t g_fontClock = 0;
TTF_Font* g_emoji = nullptr;
// Tells "failed" from "not yet tried", so a missing file is opened and logged once until
// ReopenEmoji.
bool g_emojiTried = false;
// What the open emoji font was found to draw; a new font file asks again.
int g_emojiAdvance = 0;
// Verdicts for clusters of several code points only; single ones are looked up in the font each
// time.
std::map<std::string, bool> g_emojiClusters;
SDL_Surface* g_unknownFlag = nullptr;
bool g_unknownFlagTried = false;
// Each colour-emoji glyph SDL_ttf caches is a ~70 KiB bitmap, and it keeps up to 256 a font:
// past a few distinct ones the cache is emptied (a picture uses three or four).
constexpr size_t kEmojiGlyphsKept = 8;
// Clusters rendered since the emoji glyph cache was last emptied; clear it whenever that cache is
// emptied.
std::set<std::string> g_emojiCached;
// Faces already logged as unopenable, so asking for many sizes logs one error.
std::set<std::string> g_reported;

bool EnsureTtf() {
    if (TTF_WasInit()) return true;
    if (TTF_Init() != 0) {
        LogError() << "fonts: TTF_Init failed: " << TTF_GetError();
        return false;
    }
    return true;
}

// An empty result refuses the face: paths with ".." or a leading slash would leave the assets
// folder, and Get then uses the fallback. The extension is optional, so "fonts/Foo" becomes
// "fonts/Foo.ttf".
std::string FaceFile(const std::string& face) {
    if (face == "display" || face == "bold" || face.empty()) return Paths::InAssets("fonts/Fredoka-SemiBold.ttf");
    if (face == "medium") return Paths::InAssets("fonts/Fredoka-Medium.ttf");
    if (face.find("..") != std::string::npos || face[0] == '/') return "";
    std::string p = Paths::InAssets(face);
    if (p.size() < 4 || p.substr(p.size() - 4) != ".ttf") p += ".ttf";
    return p;
}
}  // namespace

std::vector<std::string> Fonts::SystemFiles() { return {kEmojiFile, kFallbackFile}; }

TTF_Font* Fonts::Get(const std::string& face, int pixelSize) {
    std::lock_guard lock(g_mutex);
    if (!EnsureTtf()) return nullptr;
    // Clamped before the key is made, so sizes 3000 and 2048 share one entry.
    pixelSize = std::clamp(pixelSize, 1, 2048);
    auto key = std::make_pair(face, pixelSize);
    if (auto it = g_fonts.find(key); it != g_fonts.end()) {
        it->second.lastUse = ++g_fontClock;
        return it->second.font;
    }
    std::string file = FaceFile(face);
    TTF_Font* f = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), pixelSize);
    if (!f) {
        if (g_reported.insert(face).second) LogError() << "fonts: cannot open face '" << face << "' (" << file << "), using fallback";
        f = TTF_OpenFont(kFallbackFile, pixelSize);
    }
    if (f && face == "bold") TTF_SetFontStyle(f, TTF_STYLE_BOLD);
    if (f) TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    // A null result is stored too: later calls return it without touching the disk until the entry
    // is trimmed or closed.
    g_fonts[key] = {f, ++g_fontClock};
    return f;
}

TTF_Font* Fonts::Emoji() {
    std::lock_guard lock(g_mutex);
    if (!g_emojiTried) {
        g_emojiTried = true;
        if (EnsureTtf()) g_emoji = TTF_OpenFont(kEmojiFile, kEmojiStrike);
        if (!g_emoji) LogError() << "fonts: cannot open the colour-emoji font " << kEmojiFile << ": " << TTF_GetError();
    }
    return g_emoji;
}

int Fonts::EmojiStrikeHeight() {
    TTF_Font* f = Emoji();
    return f ? TTF_FontHeight(f) : 128;
}

int Fonts::EmojiStrikeAdvance() {
    std::lock_guard lock(g_mutex);
    // Zero means not measured yet. The 136 used when measuring fails is kept as well, until
    // ReopenEmoji resets it.
    if (!g_emojiAdvance) {
        TTF_Font* f = Emoji();
        int minx, maxx, miny, maxy, adv = 0;
        if (f && TTF_GlyphMetrics32(f, 0x1F600, &minx, &maxx, &miny, &maxy, &adv) == 0 && adv > 0) g_emojiAdvance = adv;
        else g_emojiAdvance = 136;
    }
    return g_emojiAdvance;
}

bool Fonts::HasEmoji(const std::string& cluster) {
    std::lock_guard lock(g_mutex);
    TTF_Font* f = Emoji();
    if (!f || cluster.empty()) return false;
    auto cps = EmojiText::Decode(cluster);
    for (char32_t c : cps) {
        // Variation selector, joiner, keycap mark and tag characters only modify their neighbours,
        // so the font need not have glyphs for them.
        if (c == 0xFE0F || c == 0x200D || c == 0x20E3 || (c >= 0xE0020 && c <= 0xE007F)) continue;
        if (!TTF_GlyphIsProvided32(f, c)) return false;
    }
    if (cps.size() == 1) return true;
    if (auto it = g_emojiClusters.find(cluster); it != g_emojiClusters.end()) return it->second;
    // Several code points: the shaper must merge them into one glyph of one advance.
    int w = 0, h = 0;
    // Allows half an advance of slack: with an advance of 136 the limit is 204, so one merged
    // glyph passes and two side by side, 272 wide, do not.
    bool ok = TTF_SizeUTF8(f, cluster.c_str(), &w, &h) == 0 && w <= EmojiStrikeAdvance() * 3 / 2;
    if (ok && cps.size() == 2 && cps[0] >= 0x1F1E6 && cps[0] <= 0x1F1FF) {
        // Any region pair forms a ligature; unknown ones show the font's "?" flag. "ZZ" is no
        // country, so its picture is that placeholder.
        if (!g_unknownFlagTried) {
            g_unknownFlagTried = true;
            g_unknownFlag = TTF_RenderUTF8_Blended(f, "\U0001F1FF\U0001F1FF", SDL_Color{255, 255, 255, 255});
        }
        SDL_Surface* unknownFlag = g_unknownFlag;
        SDL_Surface* mine = TTF_RenderUTF8_Blended(f, cluster.c_str(), SDL_Color{255, 255, 255, 255});
        // Sizes and pitch are compared first because memcmp reads the same byte count from both
        // surfaces. If either rendering failed, the verdict from the width stands.
        if (mine && unknownFlag && mine->w == unknownFlag->w && mine->h == unknownFlag->h && mine->pitch == unknownFlag->pitch &&
            std::memcmp(mine->pixels, unknownFlag->pixels, size_t(mine->pitch) * mine->h) == 0)
            ok = false;
        SDL_FreeSurface(mine);
    }
    g_emojiClusters[cluster] = ok;
    return ok;
}

RasterCanvas Fonts::RenderEmoji(const std::string& cluster) {
    std::lock_guard lock(g_mutex);
    TTF_Font* f = Emoji();
    if (!f || !HasEmoji(cluster)) return {};
    // Only a cluster new to the set can trigger this: the ninth distinct one empties the cache and
    // becomes the first of the next round.
    if (g_emojiCached.insert(cluster).second && g_emojiCached.size() > kEmojiGlyphsKept) {
        TTF_SetFontSize(f, kEmojiStrike);  // the same size: empties its glyph cache
        g_emojiCached = {cluster};
    }
    SDL_Surface* s = TTF_RenderUTF8_Blended(f, cluster.c_str(), SDL_Color{255, 255, 255, 255});
    RasterCanvas c = RasterCanvas::FromSurface(s);
    SDL_FreeSurface(s);
    return c;
}

// Without spacing the string is measured whole, so kerning counts; otherwise characters are summed
// one by one. The spacing after the last is taken off again: widths 10 and 12 with spacing 2 give
// 26 - 2 = 24.
int Fonts::TextWidth(TTF_Font* font, const std::string& utf8, float letterSpacing) {
    if (!font || utf8.empty()) return 0;
    std::lock_guard lock(g_mutex);
    int w = 0, h = 0;
    if (letterSpacing == 0) {
        TTF_SizeUTF8(font, utf8.c_str(), &w, &h);
        return w;
    }
    float x = 0;
    for (char32_t c : EmojiText::Decode(utf8)) {
        TTF_SizeUTF8(font, EmojiText::Encode(c).c_str(), &w, &h);
        x += w + letterSpacing;
    }
    return int(std::lround(std::max(0.f, x - letterSpacing)));
}

RasterCanvas Fonts::RenderText(TTF_Font* font, const std::string& utf8, Color color, float letterSpacing) {
    if (!font || utf8.empty()) return {};
    std::lock_guard lock(g_mutex);
    SDL_Color white{255, 255, 255, 255};
    // Takes ownership of the surface and frees it. Glyphs are rendered white so that the tint
    // alone sets the colour.
    auto tinted = [&](SDL_Surface* s) {
        RasterCanvas c = RasterCanvas::FromSurface(s);
        SDL_FreeSurface(s);
        c.Tint(color);
        return c;
    };
    if (letterSpacing == 0) return tinted(TTF_RenderUTF8_Blended(font, utf8.c_str(), white));
    // Spaced letters: each character on its own, placed by advance plus spacing.
    int width = TextWidth(font, utf8, letterSpacing);
    RasterCanvas out(std::max(1, width), TTF_FontHeight(font));
    float x = 0;
    for (char32_t c : EmojiText::Decode(utf8)) {
        std::string ch = EmojiText::Encode(c);
        int w = 0, h = 0;
        TTF_SizeUTF8(font, ch.c_str(), &w, &h);
        // Spaces draw nothing but still advance. Only the drawing position is rounded, not x, so
        // errors don't add up: widths of 10 with spacing 0.4 land at 0, 10 and 21.
        if (c != ' ') out.Draw(tinted(TTF_RenderUTF8_Blended(font, ch.c_str(), white)), Affine::Translate({std::round(x), 0}));
        x += w + letterSpacing;
    }
    return out;
}

// The top of "H" above the baseline, or 70% of the ascent when it has no metrics: an ascent of 40
// gives 28.
int Fonts::CapHeight(TTF_Font* font) {
    if (!font) return 0;
    std::lock_guard lock(g_mutex);
    int minx, maxx, miny, maxy, adv;
    if (TTF_GlyphMetrics32(font, 'H', &minx, &maxx, &miny, &maxy, &adv) == 0) return maxy;
    return TTF_FontAscent(font) * 7 / 10;
}

// Closes one font per round, found by a full scan. Failed entries count towards `keep` as well.
void Fonts::TrimCache(size_t keep) {
    std::lock_guard lock(g_mutex);
    while (g_fonts.size() > keep) {
        auto oldest = g_fonts.begin();
        for (auto it = g_fonts.begin(); it != g_fonts.end(); ++it)
            if (it->second.lastUse < oldest->second.lastUse) oldest = it;
        if (oldest->second.font) TTF_CloseFont(oldest->second.font);
        g_fonts.erase(oldest);
    }
}

void Fonts::FlushGlyphCaches() {
    std::lock_guard lock(g_mutex);
    // SDL_ttf keeps up to 256 rendered glyphs a font; colour emoji are large bitmaps, and every
    // picture brings new ones. Setting the same size empties a font's cache.
    for (auto& [key, f] : g_fonts)
        if (f.font) TTF_SetFontSize(f.font, key.second);
    if (g_emoji) TTF_SetFontSize(g_emoji, kEmojiStrike);
    g_emojiCached.clear();
}

// Counts cache entries, including failed opens; the emoji font is not among them.
size_t Fonts::OpenCount() {
    std::lock_guard lock(g_mutex);
    return g_fonts.size();
}

std::string Fonts::EmojiFile() { return kEmojiFile; }

// Compares path text without asking the disk: "." and ".." parts are folded, links are not
// resolved.
bool Fonts::IsEmojiFile(const std::string& path) {
    return std::filesystem::path(path).lexically_normal() == std::filesystem::path(kEmojiFile);
}

// Everything learnt from the old file goes with it: advance, cluster verdicts and the "ZZ"
// picture, which would otherwise be compared with flags from the new one.
void Fonts::ReopenEmoji() {
    std::lock_guard lock(g_mutex);
    if (g_emoji) TTF_CloseFont(g_emoji);
    g_emoji = nullptr;
    g_emojiTried = false;
    g_emojiAdvance = 0;
    g_emojiClusters.clear();
    if (g_unknownFlag) SDL_FreeSurface(g_unknownFlag);
    g_unknownFlag = nullptr;
    g_unknownFlagTried = false;
    g_emojiCached.clear();
}

void Fonts::CloseAll() {
    std::lock_guard lock(g_mutex);
    for (auto& [k, f] : g_fonts)
        if (f.font) TTF_CloseFont(f.font);
    g_fonts.clear();
    // Locks g_mutex a second time on this thread, which only a recursive mutex permits.
    ReopenEmoji();
}

}  // namespace lx
