#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lx {

// The game's configuration: built-in defaults from assets/config/lexorra.json, overridden
// key by key by <data dir>/config.json, or by an explicit file (--config). Values are
// addressed by dotted paths ("developer.developerMode"); a missing or mistyped value gives the
// caller's default, so a bad override file never stops the game.
class Config {
public:
    // Reads the defaults and the override; an explicit path replaces <data dir>/config.json.
    static void Load(const std::optional<std::string>& overridePath = std::nullopt);
    // Tests and tools: use exactly this document (no files read).
    static void LoadFromJson(const nlohmann::json& doc);

    static bool GetBool(const std::string& path, bool defaultValue = false);
    static int GetInt(const std::string& path, int defaultValue = 0);
    static double GetDouble(const std::string& path, double defaultValue = 0.0);
    static std::string GetString(const std::string& path, const std::string& defaultValue = "");
    static const nlohmann::json& All();

private:
    static const nlohmann::json* Find(const std::string& path);
};

}  // namespace lx
