#include "ServerLog.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>

namespace lx::server {

namespace {
std::atomic<int> g_level{static_cast<int>(LogLevel::Info)};
std::mutex g_mutex;
const char* Name(LogLevel l) {
    switch (l) {
        case LogLevel::Debug: return "debug";
        case LogLevel::Info: return "info";
        case LogLevel::Warn: return "warn";
        default: return "error";
    }
}
}  // namespace

void ServerLog::SetLevel(LogLevel level) { g_level = static_cast<int>(level); }
bool ServerLog::Enabled(LogLevel level) { return static_cast<int>(level) >= g_level.load(); }

// Accepts exactly the lower-case names that Name produces, so "INFO" yields nullopt.
std::optional<LogLevel> ServerLog::Parse(const std::string& name) {
    for (LogLevel l : {LogLevel::Debug, LogLevel::Info, LogLevel::Warn, LogLevel::Error})
        if (name == Name(l)) return l;
    return std::nullopt;
}

void ServerLog::Write(LogLevel level, const std::string& message, nlohmann::json fields) {
    if (!Enabled(level)) return;
    using namespace std::chrono;
    auto now = system_clock::now();
    std::time_t t = system_clock::to_time_t(now);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char ts[64];
    std::snprintf(ts, sizeof ts, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec,
                  static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000));
    nlohmann::json line = {{"ts", ts}, {"level", Name(level)}, {"msg", message}};
    // Fields win over the standard keys: a caller's "msg" would replace the message.
    if (fields.is_object()) line.update(fields);
    // Invalid UTF-8, possible in a request path, is replaced; the default handler would throw from
    // inside logging.
    std::string text = line.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
    std::lock_guard lock(g_mutex);
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void ThrottledLog::Write(nlohmann::json fields) {
    const auto now = std::chrono::steady_clock::now();
    size_t count;
    {
        std::lock_guard lock(_mutex);
        ++_count;
        if (_last != std::chrono::steady_clock::time_point{} && now - _last < _interval) return;
        count = _count;
        _count = 0;
        _last = now;
    }
    fields["count"] = count;
    ServerLog::Write(_level, _message, std::move(fields));
}

}  // namespace lx::server
