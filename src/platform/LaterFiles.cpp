/*
 * Keeps the set of listed files still to come: Load fills it, Arrived takes one path out and then
 * tells the listeners, and Pending looks a path up. Paths are normalised by Key before they are
 * stored or compared.
 */
#include "platform/LaterFiles.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <set>
#include <vector>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include "platform/Log.h"

namespace lx {

namespace {
std::set<std::string> g_pending;
std::vector<LaterFiles::Listener> g_listeners;

// "/assets/./sounds//a.ogg" and "/assets/sounds/a.ogg" name one file.
std::string Key(const std::string& path) { return std::filesystem::path(path).lexically_normal().string(); }
}  // namespace

void LaterFiles::Load(const std::string& listFile) {
    std::ifstream in(listFile);
    if (!in) return;
    // With exceptions off, malformed JSON gives a discarded value, which fails the array test
    // below as well.
    auto list = nlohmann::json::parse(in, nullptr, false);
    if (!list.is_array()) {
        LogError() << "later files: " << listFile << " is not a list";
        return;
    }
    for (auto& entry : list)
        if (entry.is_object() && entry.value("path", "").size()) g_pending.insert(Key(entry.value("path", "")));
}

bool LaterFiles::Pending(const std::string& path) { return !g_pending.empty() && g_pending.count(Key(path)) > 0; }

std::vector<std::string> LaterFiles::PendingFiles() { return {g_pending.begin(), g_pending.end()}; }

// The path leaves the set before the listeners run, so Pending is already false for them, and a
// repeated or unlisted path stops here.
void LaterFiles::Arrived(const std::string& path) {
    if (g_pending.erase(Key(path)) == 0) return;
    LogInfo() << "later files: " << path << " arrived";
    for (auto& listener : g_listeners) listener(path);
}

void LaterFiles::OnArrival(Listener listener) { g_listeners.push_back(std::move(listener)); }

void LaterFiles::Fetch() {
#ifdef __EMSCRIPTEN__
    EM_ASM({ if (Module.lexorraFetchLater) Module.lexorraFetchLater(); });
#endif
}

void LaterFiles::Reset() { g_pending.clear(); }

}  // namespace lx
