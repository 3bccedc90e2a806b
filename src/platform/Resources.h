#pragma once
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

struct SDL_Surface;

namespace lx {

class Texture;

// Built-in content addressed by the game's own paths without extension, under
// Paths::AssetsDir(): "Sprites/PuzzleImages/12", "Data/puzzles_data".
class Resources {
public:
    // .png, else .svg (rendered at display scale), else .pic (a picture recipe rasterised at
    // display scale). Cached by path; null (and one error line) when missing or refused.
    static std::shared_ptr<Texture> LoadTexture(const std::string& path);
    // .csv, else .txt, else .json.
    static std::optional<std::string> LoadText(const std::string& path);
    static bool Exists(const std::string& path);
    // The CPU pixels of a picture at `scale` (output pixels per design pixel), uncached;
    // caller frees. Used by recipes that place images and by tools.
    static SDL_Surface* LoadSurface(const std::string& path, float scale, std::string* error = nullptr);

    // A file the start went without arrived (LaterFiles): when it is the emoji font, the
    // cached pictures that lacked an emoji are made again from it.
    static void FileArrived(const std::string& path);
    // The cached picture at `path` was last drawn without an emoji its font lacked.
    static bool LacksEmoji(const std::string& path);
    // Drops cached textures nobody else holds, and fonts not used lately.
    static void UnloadUnusedAssets();
    // Textures nobody else holds stay cached (for a quick return to a screen) up to this many
    // bytes; past it the least recently used go first.
    static void SetCacheBudget(size_t bytes);
    // The output's size in pixels (the renderer's): the cache keeps two screens of pixels of
    // pictures nobody holds, and pictures not drawn yet keep their CPU pixels up to one screen
    // of them, the oldest letting go first (drawing one makes them again).
    static void SetScreenSize(int w, int h);
    // Asks for UnloadUnusedAssets at the end of this frame's update, once the nodes destroyed
    // in it are gone (a screen that closes calls it).
    static void UnloadUnusedAssetsAfterFrame();
    static void RunDeferredUnload();  // the frame loop
    // Lets go of the CPU pixels of pictures loaded more than kUndrawnGraceFrames frames ago and
    // never drawn (part of RunDeferredUnload); they are made again when first drawn.
    static void DropUndrawnPixels();
    static constexpr int kUndrawnGraceFrames = 2;
    static size_t CachedBytes();
    static void Release(const std::string& path);
    // Drops the cached picture if only the cache holds it (a frame not shown again).
    static void ReleaseIfIdle(const std::string& path);
    static size_t CachedCount();
    static bool IsCached(const std::string& path);

    // Output pixels per design pixel; vector pictures are rasterised at it. Changing it drops
    // the cache so later loads are crisp at the new size.
    static void SetDisplayScale(float scale);
    static float DisplayScale();

    // False for absolute paths, "..", backslashes and empty paths.
    static bool IsSafePath(const std::string& path);
    // The first existing file "<assets>/<path><ext>" of `exts`, or "".
    static std::string FindFile(const std::string& path, const std::vector<std::string>& exts);
};

}  // namespace lx
