#include "platform/Resources.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#ifdef __GLIBC__
#include <malloc.h>
#endif
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <mutex>
#include <sstream>

#include "platform/Fonts.h"
#include "platform/LaterFiles.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "platform/PictureDiskCache.h"
#include "platform/PictureRecipe.h"
#include "platform/Texture.h"

namespace fs = std::filesystem;

namespace lx {

namespace {
std::recursive_mutex g_mutex;
struct Cached {
    std::shared_ptr<Texture> texture;
    uint64_t lastUse = 0;
    uint64_t loadedInFrame = 0;
    uint64_t loadOrder = 0;
};
std::map<std::string, Cached> g_cache;
std::set<std::string> g_incomplete;  // cached pictures drawn with emoji the font lacked
uint64_t g_useClock = 0;
uint64_t g_frame = 0;
bool g_youngPictures = false;  // loaded lately: some may still hold pixels nobody drew
// Sized to the output (SetScreenSize): pictures nobody holds, kept for a quick return to a
// screen, and pictures not drawn yet that keep their CPU pixels.
constexpr size_t kScreensOfIdlePictures = 2;
size_t g_budget = kScreensOfIdlePictures * (540u * 960 * 4);
float g_scale = 0.5f;

size_t g_undrawnCap = 540u * 960 * 2;
uint64_t g_loads = 0;

// A screen is built with its hidden popups and pages at once: past the cap (half a screen of
// pixels; a whole one measured 0.5 MiB more at the peak, for no less CPU), the CPU pixels of
// the oldest pictures not drawn yet go at once (not a few frames later), so that building does
// not raise the peak. Drawing one makes its pixels again (the disk cache keeps the slow ones).
void CapUndrawnPixels(const Texture* keep) {
    size_t held = 0;
    std::vector<std::pair<uint64_t, Texture*>> undrawn;
    for (auto& [path, c] : g_cache) {
        Texture* t = c.texture.get();
        if (t == keep || !t->HoldsPixels() || t->Uploaded()) continue;
        held += t->Bytes();
        undrawn.emplace_back(c.loadOrder, t);
    }
    if (keep) held += keep->Bytes();
    if (held <= g_undrawnCap) return;
    std::sort(undrawn.begin(), undrawn.end(), [](auto& a, auto& b) { return a.first < b.first; });
    for (auto& [order, t] : undrawn) {
        if (held <= g_undrawnCap) break;
        held -= std::min(held, t->Bytes());
        t->DropPixels();
    }
}

// Drops the least recently used pictures that only the cache holds until those fit the budget.
void TrimToBudget() {
    size_t idle = 0;
    for (auto& [path, c] : g_cache)
        if (c.texture.use_count() == 1) idle += c.texture->Bytes();
    while (idle > g_budget) {
        auto oldest = g_cache.end();
        for (auto it = g_cache.begin(); it != g_cache.end(); ++it)
            if (it->second.texture.use_count() == 1 && (oldest == g_cache.end() || it->second.lastUse < oldest->second.lastUse))
                oldest = it;
        if (oldest == g_cache.end()) break;
        idle -= std::min(idle, oldest->second.texture->Bytes());
        g_cache.erase(oldest);
    }
}
thread_local int g_depth = 0;  // recipes may place images that are recipes
thread_local int g_nestedLoads = 0;  // pictures loaded from inside a recipe
thread_local int g_missingLoads = 0;  // recipes, nested ones too, that lacked an emoji

bool ReadFile(const std::string& file, std::string& out) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return true;
}

bool EndsWith(const std::string& s, const std::string& suffix) {
    return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

struct Loaded {
    SDL_Surface* surface = nullptr;
    float designW = 0, designH = 0;
    std::string error;
};

Loaded LoadAt(const std::string& path, float scale) {
    Loaded out;
    if (g_depth > 0) ++g_nestedLoads;
    if (!Resources::IsSafePath(path)) {
        out.error = "refused path";
        return out;
    }
    std::string file = Resources::FindFile(path, {".png", ".svg", ".pic"});
    if (file.empty()) {
        out.error = "not found";
        return out;
    }
    if (EndsWith(file, ".png")) {
        out.surface = IMG_Load(file.c_str());
        if (!out.surface) out.error = IMG_GetError();
        else {
            out.designW = float(out.surface->w);
            out.designH = float(out.surface->h);
        }
    } else if (EndsWith(file, ".svg")) {
        std::string text;
        if (!ReadFile(file, text)) {
            out.error = "cannot read " + file;
            return out;
        }
        // Natural size first, then the same document at display scale.
        SDL_RWops* rw = SDL_RWFromConstMem(text.data(), int(text.size()));
        SDL_Surface* natural = IMG_LoadSVG_RW(rw);
        SDL_RWclose(rw);
        if (!natural) {
            out.error = IMG_GetError();
            return out;
        }
        out.designW = float(natural->w);
        out.designH = float(natural->h);
        SDL_FreeSurface(natural);
        rw = SDL_RWFromConstMem(text.data(), int(text.size()));
        out.surface = IMG_LoadSizedSVG_RW(rw, std::max(1, int(std::lround(out.designW * scale))),
                                          std::max(1, int(std::lround(out.designH * scale))));
        SDL_RWclose(rw);
        if (!out.surface) out.error = IMG_GetError();
    } else {
        std::string text;
        if (!ReadFile(file, text)) {
            out.error = "cannot read " + file;
            return out;
        }
        if (g_depth > 4) {
            out.error = "recipes nest too deep";
            return out;
        }
        // A recipe that places other pictures depends on their files too: only the outermost
        // recipe of pictures it draws itself goes through the disk cache.
        const bool top = g_depth == 0;
        if (top) {
            if (SDL_Surface* cached = PictureDiskCache::Find(text, scale)) {
                out.surface = cached;
                out.designW = cached->w / scale;
                out.designH = cached->h / scale;
                return out;
            }
        }
        const int nestedBefore = g_nestedLoads;
        const auto started = std::chrono::steady_clock::now();
        ++g_depth;
        RecipeRaster r = RasterizePictureRecipe(text, scale);
        --g_depth;
        if (!r.error.empty()) {
            out.error = r.error;
            return out;
        }
        if (!r.missingEmoji.empty()) ++g_missingLoads;
        for (auto& m : r.missingEmoji) {
            // The browser's start carries the emoji of the first screens only: the rest is on its way.
            if (LaterFiles::Pending(Fonts::EmojiFile())) LogDebug() << "resources: " << path << ": emoji not here yet: " << m;
            else LogError() << "resources: " << path << ": emoji missing from the font: " << m;
        }
        out.surface = r.surface;
        out.designW = out.surface->w / scale;
        out.designH = out.surface->h / scale;
        const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        if (top && g_nestedLoads == nestedBefore && r.missingEmoji.empty() && ms >= PictureDiskCache::MinMilliseconds())
            PictureDiskCache::Store(text, scale, out.surface);
    }
    return out;
}
}  // namespace

bool Resources::IsSafePath(const std::string& path) {
    if (path.empty() || path[0] == '/' || path[0] == '~' || path.find('\\') != std::string::npos ||
        path.find('\0') != std::string::npos || path.find(':') != std::string::npos)
        return false;
    // Compares whole path parts, so "a/../b" is refused while "a..b/c" passes.
    for (auto& part : fs::path(path))
        if (part == "..") return false;
    return true;
}

std::string Resources::FindFile(const std::string& path, const std::vector<std::string>& exts) {
    if (!IsSafePath(path)) return "";
    for (auto& ext : exts) {
        std::string f = Paths::InAssets(path + ext);
        std::error_code ec;
        if (fs::is_regular_file(f, ec)) return f;
    }
    return "";
}

// Bypasses the texture cache. The caller owns the surface, and `error` is set to empty on success.
SDL_Surface* Resources::LoadSurface(const std::string& path, float scale, std::string* error) {
    Loaded l = LoadAt(path, scale);
    if (error) *error = l.error;
    return l.surface;
}

std::shared_ptr<Texture> Resources::LoadTexture(const std::string& path) {
    std::lock_guard lock(g_mutex);
    if (auto it = g_cache.find(path); it != g_cache.end()) {
        it->second.lastUse = ++g_useClock;
        return it->second.texture;
    }
    const int missingBefore = g_missingLoads;
    Loaded l = LoadAt(path, g_scale);
    if (!l.surface) {
        LogError() << "resources: cannot load texture '" << path << "': " << l.error;
        return nullptr;
    }
    if (g_missingLoads != missingBefore) g_incomplete.insert(path);
    else g_incomplete.erase(path);
    auto tex = std::make_shared<Texture>(l.surface, Vec2{l.designW, l.designH});
    // Once uploaded the CPU pixels go; the file makes them again if they are needed (with the
    // emoji font as it is then).
    tex->SetPixelSource([path, scale = g_scale] {
        std::lock_guard lock(g_mutex);
        const int before = g_missingLoads;
        SDL_Surface* s = LoadAt(path, scale).surface;
        if (g_missingLoads != before) g_incomplete.insert(path);
        return s;
    });
    TrimToBudget();
    CapUndrawnPixels(tex.get());
    g_cache[path] = {tex, ++g_useClock, g_frame, ++g_loads};
    g_youngPictures = true;
    return tex;
}

std::optional<std::string> Resources::LoadText(const std::string& path) {
    if (!IsSafePath(path)) {
        LogError() << "resources: refused text path '" << path << "'";
        return std::nullopt;
    }
    std::string file = FindFile(path, {".csv", ".txt", ".json"});
    std::string text;
    if (file.empty() || !ReadFile(file, text)) {
        LogError() << "resources: missing text '" << path << "'";
        return std::nullopt;
    }
    return text;
}

bool Resources::Exists(const std::string& path) {
    return !FindFile(path, {".png", ".svg", ".pic", ".csv", ".txt", ".json"}).empty();
}

void Resources::FileArrived(const std::string& path) {
    if (!Fonts::IsEmojiFile(path)) return;
    std::lock_guard lock(g_mutex);
    Fonts::ReopenEmoji();
    // Pictures that lacked an emoji are drawn again where they are shown; the rest are the same.
    for (auto& p : g_incomplete)
        if (auto it = g_cache.find(p); it != g_cache.end()) it->second.texture->Remake();
    g_incomplete.clear();
}

bool Resources::LacksEmoji(const std::string& path) {
    std::lock_guard lock(g_mutex);
    return g_incomplete.count(path) > 0;
}

void Resources::UnloadUnusedAssets() {
    std::lock_guard lock(g_mutex);
    for (auto it = g_cache.begin(); it != g_cache.end();) {
        if (it->second.texture.use_count() == 1) {
            g_incomplete.erase(it->first);
            it = g_cache.erase(it);
        } else {
            ++it;
        }
    }
    Fonts::TrimCache();
    Fonts::FlushGlyphCaches();
    ReleasePictureRecipeCaches();
#ifdef __GLIBC__
    malloc_trim(0);  // hand the freed pages back: a closed screen's pictures are gone for good
#endif
}

namespace {
std::atomic<bool> g_unloadRequested{false};
}  // namespace

void Resources::UnloadUnusedAssetsAfterFrame() { g_unloadRequested = true; }

void Resources::RunDeferredUnload() {
    if (g_unloadRequested.exchange(false)) UnloadUnusedAssets();
    DropUndrawnPixels();
}

void Resources::DropUndrawnPixels() {
    std::lock_guard lock(g_mutex);
    ++g_frame;
    if (!g_youngPictures) return;
    // A screen builds its hidden popups and pages with it: their pictures need no CPU pixels
    // until they are first drawn, and the file (or the disk cache) makes them again then. A
    // picture gets a few frames' grace to be shown (one loaded, then activated next frame).
    g_youngPictures = false;
    for (auto& [path, c] : g_cache) {
        if (!c.texture->HoldsPixels() || c.texture->Uploaded()) continue;
        if (g_frame - c.loadedInFrame > uint64_t(kUndrawnGraceFrames)) c.texture->DropPixels();
        else g_youngPictures = true;
    }
    // The burst of loading is over: what it kept to load faster goes too.
    if (!g_youngPictures) ReleasePictureRecipeCaches();
}

void Resources::SetCacheBudget(size_t bytes) {
    std::lock_guard lock(g_mutex);
    g_budget = bytes;
    // A smaller budget takes effect at once; zero evicts idle pictures that occupy any bytes.
    TrimToBudget();
}

void Resources::SetScreenSize(int w, int h) {
    std::lock_guard lock(g_mutex);
    if (w <= 0 || h <= 0) return;
    g_undrawnCap = size_t(w) * size_t(h) * 2;
    g_budget = kScreensOfIdlePictures * size_t(w) * size_t(h) * 4;
    TrimToBudget();
}

// Includes pictures in use, so the total can exceed the budget, which limits idle ones only.
size_t Resources::CachedBytes() {
    std::lock_guard lock(g_mutex);
    size_t n = 0;
    for (auto& [path, c] : g_cache) n += c.texture->Bytes();
    return n;
}

void Resources::Release(const std::string& path) {
    std::lock_guard lock(g_mutex);
    // Drops just the cache's reference: holders keep their texture, and the next LoadTexture makes
    // a new one.
    g_cache.erase(path);
}

void Resources::ReleaseIfIdle(const std::string& path) {
    std::lock_guard lock(g_mutex);
    auto it = g_cache.find(path);
    if (it != g_cache.end() && it->second.texture.use_count() == 1) g_cache.erase(it);
}

bool Resources::IsCached(const std::string& path) {
    std::lock_guard lock(g_mutex);
    return g_cache.count(path) > 0;
}

size_t Resources::CachedCount() {
    std::lock_guard lock(g_mutex);
    return g_cache.size();
}

void Resources::SetDisplayScale(float scale) {
    std::lock_guard lock(g_mutex);
    // The negated test refuses NaN as well as zero and negative scales. An unchanged scale keeps
    // the cache.
    if (!(scale > 0) || scale == g_scale) return;
    g_scale = scale;
    // Textures still held elsewhere live on at the old scale; their holders must call LoadTexture
    // again to get the new one.
    g_cache.clear();
}

float Resources::DisplayScale() {
    std::lock_guard lock(g_mutex);
    return g_scale;
}

}  // namespace lx
