#pragma once
#include <functional>
#include <sstream>
#include <string>

namespace lx {

// Developer log. The console shows warnings and errors (everything with --verbose); the log
// file, once opened, gets every line. Never log tokens or keys.
class Log {
public:
    enum class Level { Debug, Info, Warning, Error };
    static void Debug(const std::string& line);
    static void Info(const std::string& line);
    static void Warning(const std::string& line);
    static void Error(const std::string& line);
    static void Write(Level level, const std::string& line);
    // Tests capture lines; null restores the console and file.
    using Sink = std::function<void(Level, const std::string&)>;
    static void SetSink(Sink sink);
    static void SetQuiet(bool quiet);  // the console shows errors only
    static void SetVerbose(bool verbose);  // the console shows every level
    // Writes every line to this file as well (the previous run's file is kept as FILE.1).
    static bool OpenFile(const std::string& path);
    static void CloseFile();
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
inline LogLine LogDebug() { return LogLine(Log::Level::Debug); }
inline LogLine LogInfo() { return LogLine(Log::Level::Info); }
inline LogLine LogWarning() { return LogLine(Log::Level::Warning); }
inline LogLine LogError() { return LogLine(Log::Level::Error); }

}  // namespace lx
