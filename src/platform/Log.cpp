/*
 * Sends each log line either to an installed sink or to stderr and an optional file. The four
 * level methods all go through Write, which picks the destinations under one mutex, so lines from
 * several threads do not mix. The level threshold applies to the console alone.
 */
#include "platform/Log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>

namespace lx {

namespace {
std::mutex g_mutex;
Log::Sink g_sink;
Log::Level g_console = Log::Level::Warning;
FILE* g_file = nullptr;

const char* Tag(Log::Level level) {
    switch (level) {
        case Log::Level::Debug: return "[debug]";
        case Log::Level::Info: return "[info]";
        case Log::Level::Warning: return "[warning]";
        case Log::Level::Error: return "[error]";
    }
    return "";
}
}  // namespace

void Log::Debug(const std::string& line) { Write(Level::Debug, line); }
void Log::Info(const std::string& line) { Write(Level::Info, line); }
void Log::Warning(const std::string& line) { Write(Level::Warning, line); }
void Log::Error(const std::string& line) { Write(Level::Error, line); }

void Log::Write(Level level, const std::string& line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    // A sink replaces both console and file. It runs with the mutex held, so it must not log
    // itself: std::mutex cannot be locked twice by one thread.
    if (g_sink) { g_sink(level, line); return; }
    if (level >= g_console) std::fprintf(stderr, "%s %s\n", Tag(level), line.c_str());
    if (g_file) {
        auto now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
        std::tm tm{};
        localtime_r(&now, &tm);
        char stamp[32];
        std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &tm);
        std::fprintf(g_file, "%s %s %s\n", stamp, Tag(level), line.c_str());
        // Flushing after each line hands it to the system at once, so it is not lost in the buffer
        // if the process crashes.
        std::fflush(g_file);
    }
}

void Log::SetSink(Sink sink) { std::lock_guard<std::mutex> lock(g_mutex); g_sink = std::move(sink); }
// Shares one threshold with SetVerbose, so the later call wins, and passing false to either
// restores Warning.
void Log::SetQuiet(bool quiet) { g_console = quiet ? Level::Error : Level::Warning; }
void Log::SetVerbose(bool verbose) { g_console = verbose ? Level::Debug : Level::Warning; }

bool Log::OpenFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_file) std::fclose(g_file);
    std::error_code ec;
    // The error_code overloads keep a failed check or rename from throwing; the log is then opened
    // anyway.
    if (std::filesystem::exists(path, ec)) std::filesystem::rename(path, path + ".1", ec);
    g_file = std::fopen(path.c_str(), "w");
    return g_file != nullptr;
}

void Log::CloseFile() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_file) std::fclose(g_file);
    g_file = nullptr;
}

}  // namespace lx
