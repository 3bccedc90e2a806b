#pragma once
#include <functional>
#include <sstream>
#include <string>

namespace lx {

// Developer log: information and error lines on stderr. Never log tokens or keys.
class Log {
public:
    enum class Level { Info, Error };
    static void Info(const std::string& line);
    static void Error(const std::string& line);
    static void Write(Level level, const std::string& line);
    // Tests capture lines; null restores stderr.
    using Sink = std::function<void(Level, const std::string&)>;
    static void SetSink(Sink sink);
    static void SetQuiet(bool quiet);  // info lines suppressed (errors still written)
};

// Builds a line from stream pieces: LogInfo() << "level " << n;
class LogLine {
public:
    explicit LogLine(Log::Level level) : _level(level) {}
    ~LogLine() { Log::Write(_level, _out.str()); }
    template <class T> LogLine& operator<<(const T& v) { _out << v; return *this; }
private:
    Log::Level _level;
    std::ostringstream _out;
};
inline LogLine LogInfo() { return LogLine(Log::Level::Info); }
inline LogLine LogError() { return LogLine(Log::Level::Error); }

}  // namespace lx
