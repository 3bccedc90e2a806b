#pragma once
#include <nlohmann/json.hpp>

#include <chrono>
#include <mutex>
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

// A line that can come with every request (a database outage fails them all, ~3 000 a second):
// written at most once per interval, with "count", how many it stands for since the last one.
class ThrottledLog {
public:
    explicit ThrottledLog(LogLevel level, std::string message, std::chrono::milliseconds interval = std::chrono::seconds(1))
        : _level(level), _message(std::move(message)), _interval(interval) {}
    void Write(nlohmann::json fields);

private:
    const LogLevel _level;
    const std::string _message;
    const std::chrono::milliseconds _interval;
    std::mutex _mutex;
    std::chrono::steady_clock::time_point _last{};
    size_t _count = 0;
};

inline void LogInfo(const std::string& m, nlohmann::json f = nlohmann::json::object()) { ServerLog::Write(LogLevel::Info, m, std::move(f)); }
inline void LogWarn(const std::string& m, nlohmann::json f = nlohmann::json::object()) { ServerLog::Write(LogLevel::Warn, m, std::move(f)); }
inline void LogError(const std::string& m, nlohmann::json f = nlohmann::json::object()) { ServerLog::Write(LogLevel::Error, m, std::move(f)); }

}  // namespace lx::server
