#include "platform/Log.h"

#include <cstdio>
#include <mutex>

namespace lx {

namespace {
std::mutex g_mutex;
Log::Sink g_sink;
bool g_quiet = false;
}  // namespace

void Log::Info(const std::string& line) { Write(Level::Info, line); }
void Log::Error(const std::string& line) { Write(Level::Error, line); }

void Log::Write(Level level, const std::string& line) {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_sink) { g_sink(level, line); return; }
    if (level == Level::Info && g_quiet) return;
    std::fprintf(stderr, "%s %s\n", level == Level::Info ? "[info]" : "[error]", line.c_str());
}

void Log::SetSink(Sink sink) { std::lock_guard<std::mutex> lock(g_mutex); g_sink = std::move(sink); }
void Log::SetQuiet(bool quiet) { g_quiet = quiet; }

}  // namespace lx
