#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace lx::server {

// Structured logs: one JSON object per line on stderr. Never pass a token or key here.
enum class LogLevel { Debug = 0, Info = 1, Warn = 2, Error = 3 };

class ServerLog {
public:
    static void SetLevel(LogLevel level);
    static bool Enabled(LogLevel level);
    static void Write(LogLevel level, const std::string& message, nlohmann::json fields = nlohmann::json::object());
    static std::optional<LogLevel> Parse(const std::string& name);
};

inline void LogInfo(const std::string& m, nlohmann::json f = nlohmann::json::object()) { ServerLog::Write(LogLevel::Info, m, std::move(f)); }
inline void LogWarn(const std::string& m, nlohmann::json f = nlohmann::json::object()) { ServerLog::Write(LogLevel::Warn, m, std::move(f)); }
inline void LogError(const std::string& m, nlohmann::json f = nlohmann::json::object()) { ServerLog::Write(LogLevel::Error, m, std::move(f)); }

}  // namespace lx::server
