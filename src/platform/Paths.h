#pragma once
#include <string>

namespace lx {

// Where the game finds its built-in assets and keeps the player's data.
class Paths {
public:
    // Built-in content: $LEXORRA_ASSETS, else "assets" beside the executable (or in
    // ../share/lexorra once installed), else the source tree.
    static const std::string& AssetsDir();
    static void SetAssetsDir(const std::string& dir);
    // The player's data folder (created on first use): --data-dir, else the platform's
    // per-user preference folder.
    static const std::string& DataDir();
    static void SetDataDir(const std::string& dir);
    static std::string InData(const std::string& file) { return DataDir() + "/" + file; }
    static std::string InAssets(const std::string& rel) { return AssetsDir() + "/" + rel; }
};

}  // namespace lx
