#pragma once
#include <string>

struct SDL_Surface;

namespace lx {

// Rasterised picture recipes kept on disk between runs, so that a warm start shows its
// pictures without rasterising them again (the splash's background and logo cost tens of ms).
// An entry is keyed by the recipe's text and the display scale; the whole folder is emptied
// when the program or the fonts it draws with change, so a stale picture is never shown.
// Disabled until Enable is called (tests and tools rasterise as before).
class PictureDiskCache {
public:
    // Uses `dir` (created if missing); an empty path disables the cache.
    static void Enable(const std::string& dir);
    static bool Enabled();
    // The picture an earlier run stored for this recipe at this scale, or null (caller frees).
    static SDL_Surface* Find(const std::string& recipe, float scale);
    // Keeps an ARGB8888 surface for later runs; failures only cost the next run the rasterising.
    static void Store(const std::string& recipe, float scale, SDL_Surface* surface);
    // Pictures cheaper than this to rasterise (ms) are not worth a file (default 2).
    static void SetMinMilliseconds(double ms);
    static double MinMilliseconds();
    static int Hits();  // pictures read back since the start
};

}  // namespace lx
