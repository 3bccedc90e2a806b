/*
 * Finds the folder of built-in assets and the folder for the player's data, each on first request,
 * and keeps the answer in a string for the process. An empty string means not resolved yet, so a
 * setter called first replaces the search altogether, and setting an empty path makes the next
 * request search again.
 */
#include "platform/Paths.h"

#include <SDL.h>

#include <cstdlib>
#include <filesystem>

#include "platform/Log.h"

namespace fs = std::filesystem;

namespace lx {

namespace {
std::string g_assets, g_data;

std::string FindAssets() {
    if (const char* env = std::getenv("LEXORRA_ASSETS"); env && *env) return env;
    if (char* base = SDL_GetBasePath()) {
        std::string b = base;
        SDL_free(base);
        // Beside the executable (a build folder), or an installed game's bin/../share/lexorra.
        for (const char* rel : {"assets", "../assets", "../../assets", "../share/lexorra/assets"}) {
            fs::path p = fs::path(b) / rel;
            std::error_code ec;
            // Demanding a Data subfolder passes over an unrelated folder that happens to be called
            // assets, and the canonical form drops the ".." steps.
            if (fs::exists(p / "Data", ec)) return fs::weakly_canonical(p, ec).string();
        }
    }
    return std::string(LEXORRA_SOURCE_DIR) + "/assets";
}
}  // namespace

const std::string& Paths::AssetsDir() {
    if (g_assets.empty()) {
        g_assets = FindAssets();
        LogDebug() << "assets: " << g_assets;
    }
    return g_assets;
}
void Paths::SetAssetsDir(const std::string& dir) { g_assets = dir; }

const std::string& Paths::DataDir() {
    if (g_data.empty()) {
        if (char* pref = SDL_GetPrefPath("Lexorra", "Lexorra")) {
            g_data = pref;
            SDL_free(pref);
            while (!g_data.empty() && g_data.back() == '/') g_data.pop_back();
        } else {
            // A relative path, so it lies under the working directory.
            g_data = ".lexorra";
        }
    }
    std::error_code ec;
    // Repeated on each call, so a folder deleted during the run is made again.
    fs::create_directories(g_data, ec);
    return g_data;
}

void Paths::SetDataDir(const std::string& dir) {
    g_data = dir;
    std::error_code ec;
    fs::create_directories(g_data, ec);
    if (ec) LogError() << "cannot create data folder " << dir << ": " << ec.message();
}

}  // namespace lx
